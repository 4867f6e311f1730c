#pragma once

#include "views/view_logic.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace vantora {

// The list's rows for a QML Repeater. Rows are matched by key between updates, so a row that
// stays in the list keeps its delegate (and with it its hover state); only rows that come or go
// are inserted or removed.
class PanelRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel model owns its rows")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        IsSharedRole,
        NameRole,
        AccentRole,
        TooltipRole,
        SizeTextRole,
        ControlWhenIdleRole,
        ControlWhenHoveredRole,
        ClearIsDisabledRole,
        ShowsDividerRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows in list order. Inserts and removes only what changed as long as the rows that stay
    // keep their order, which the list's fixed application order guarantees.
    void update(std::vector<PanelRow> rows);

private:
    std::vector<PanelRow> rows_;
};

} // namespace vantora
