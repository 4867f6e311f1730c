/*
 * Holds the rows behind a flat list model and turns each new list into the smallest practical set
 * of model signals. `update` walks the old and new rows together with one cursor, and `data`
 * serves single fields by role under the names QML delegates use. Every structural change sits
 * between its begin and end call, as Qt requires for views to stay in step with `rows_`.
 */
#include "views/qt/panel_rows_model.h"

#include "views/qt/qt_colour.h"

#include <algorithm>

namespace vantora {
namespace {

QString controlName(TrailingControl control) {
    switch (control) {
    case TrailingControl::nothing: return QStringLiteral("nothing");
    case TrailingControl::spinner: return QStringLiteral("spinner");
    case TrailingControl::clearPill: return QStringLiteral("clearPill");
    }
    return {};
}

bool holdsKey(const std::vector<std::string>& keys, const std::string& key) {
    return std::ranges::find(keys, key) != keys.end();
}

} // namespace

int PanelRowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PanelRowsModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes from another model, out of range or with a parent, so the access below stays
    // within `rows_`.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const PanelRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KeyRole: return QString::fromStdString(row.key);
    case IsSharedRole: return row.kind == RowKind::shared;
    case NameRole: return QString::fromStdString(row.name);
    case AccentRole: return toQColor(row.accent);
    case TooltipRole: return QString::fromStdString(row.tooltip);
    case SizeTextRole: return QString::fromStdString(row.sizeText);
    case ControlWhenIdleRole: return controlName(row.controlWhenIdle);
    case ControlWhenHoveredRole: return controlName(row.controlWhenHovered);
    case ClearIsDisabledRole: return row.clearIsDisabled;
    case ShowsDividerRole: return row.showsDivider;
    default: return {};
    }
}

QHash<int, QByteArray> PanelRowsModel::roleNames() const {
    return {
        {KeyRole, "key"},
        {IsSharedRole, "isShared"},
        {NameRole, "name"},
        {AccentRole, "accent"},
        {TooltipRole, "tooltip"},
        {SizeTextRole, "sizeText"},
        {ControlWhenIdleRole, "controlWhenIdle"},
        {ControlWhenHoveredRole, "controlWhenHovered"},
        {ClearIsDisabledRole, "clearIsDisabled"},
        {ShowsDividerRole, "showsDivider"},
    };
}

// For old rows A, B, C and new rows A, C, D: A matches, B is removed at 1, C then matches at 1,
// and D is inserted at 2. Swapped rows also end up right, at the cost of a delegate: from A, B to
// B, A, a new B is inserted at 0, A matches, and the old B is removed at the end.
void PanelRowsModel::update(std::vector<PanelRow> rows) {
    // Keys are copied first because the loop moves rows out of `rows`.
    std::vector<std::string> keys;
    for (const PanelRow& row : rows) keys.push_back(row.key);
    std::size_t at = 0;
    for (PanelRow& row : rows) {
        // Rows that left the list go before the next one that stays or comes.
        while (at < rows_.size() && !holdsKey(keys, rows_[at].key)) {
            const int gone = static_cast<int>(at);
            beginRemoveRows({}, gone, gone);
            rows_.erase(rows_.begin() + gone);
            endRemoveRows();
        }
        const int position = static_cast<int>(at);
        if (at < rows_.size() && rows_[at].key == row.key) {
            // An unchanged row emits nothing, so its delegate is not re-evaluated.
            if (!(rows_[at] == row)) {
                rows_[at] = std::move(row);
                emit dataChanged(index(position), index(position));
            }
        } else {
            beginInsertRows({}, position, position);
            rows_.insert(rows_.begin() + position, std::move(row));
            endInsertRows();
        }
        ++at;
    }
    // What remains lies behind the last new row; an empty `rows` skips the loop and removes the
    // whole list here. The last index Qt takes is inclusive, hence the minus one.
    if (at < rows_.size()) {
        beginRemoveRows({}, static_cast<int>(at), static_cast<int>(rows_.size()) - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at), rows_.end());
        endRemoveRows();
    }
}

} // namespace vantora
