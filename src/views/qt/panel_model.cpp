/*
 * Presents the state published by a CacheManager as values that QML can bind to, and passes the
 * panel's commands back to that manager. The observer registered in the constructor renews the two
 * stored results, the rows and the clear announcement, and then emits `changed`. The other state
 * getters store nothing: they work from the current state on each read, mostly through the free
 * functions of view_logic. Text leaves here as QString and colours as QColor.
 */
#include "views/qt/panel_model.h"

#include "vantora_version.h"
#include "views/qt/qt_colour.h"
#include "views/view_logic.h"

#include <QVariantMap>

namespace vantora {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The switch has no default, so a compiler with switch warnings on can point out an enumerator
// added without a name. A value outside the enumeration gives an empty string.
QString statusAreaName(StatusArea area) {
    switch (area) {
    case StatusArea::nothing: return QStringLiteral("nothing");
    case StatusArea::cleanupStatus: return QStringLiteral("cleanupStatus");
    case StatusArea::scanActivity: return QStringLiteral("scanActivity");
    case StatusArea::resultLine: return QStringLiteral("resultLine");
    }
    return {};
}

} // namespace

// `manager` must not be null, as it is used at once. `rows_` has this object as its QObject parent
// but is also a member, so it is destroyed first and leaves the parent's child list before QObject
// would delete its children.
PanelModel::PanelModel(std::shared_ptr<CacheManager> manager, PurgeReportFunction reportPurge,
                       std::function<void()> onQuit, QObject* parent)
    : QObject(parent), manager_(std::move(manager)), reportPurge_(std::move(reportPurge)), onQuit_(std::move(onQuit)),
      rows_(this) {
    // The rows and the announcement are renewed before the signal, because QML reads the
    // properties again in response to it and would otherwise get the old announcement.
    observerId_ = manager_->addObserver([this] {
        updateRows();
        updateClearResultAnnouncement();
        emit changed();
    });
    updateRows();
}

PanelModel::~PanelModel() {
    // The observer captures a raw `this`, and the shared manager may outlive the panel.
    manager_->removeObserver(observerId_);
}

void PanelModel::updateRows() {
    // During a clear the rows are rebuilt on every notification, since spinners and pending sizes
    // change without new findings.
    if (!state().isClearing && rowsFindings_ == state().findingsRevision) return;
    rows_.update(panelRows(state(), [this](const auto& items) { return manager_->isSizePending(items); }));
    // Forgetting the revision during a clear forces one rebuild after it. With revision 7 before
    // and after, the empty optional still differs from 7, so the rows lose their disabled state.
    rowsFindings_ = state().isClearing ? std::nullopt : std::optional(state().findingsRevision);
}

// Detects the end of a clear by comparing with the previous call: true then false stores the
// result, while false then false leaves the stored text alone. `wasClearing_` must therefore be
// updated last.
void PanelModel::updateClearResultAnnouncement() {
    if (state().isClearing)
        clearResultAnnouncement_.clear();
    else if (wasClearing_)
        clearResultAnnouncement_ = resultText();
    wasClearing_ = state().isClearing;
}

void PanelModel::refresh() {
    manager_->scan(true);
}

void PanelModel::clear(const ClearTarget& target) {
    startClear(*manager_, target, reportPurge_);
}

// The short name is also the key of an application's row.
void PanelModel::clearApp(const QString& shortName) {
    clear(ClearTarget::application(shortName.toStdString()));
}

void PanelModel::clearShared() {
    clear(ClearTarget::sharedCaches());
}

void PanelModel::clearAll() {
    clear(ClearTarget::everything());
}

void PanelModel::quit() {
    // An empty `onQuit_` would throw std::bad_function_call here.
    onQuit_();
}

void PanelModel::close() {
    emit closeRequested();
}

QString PanelModel::amountText() const {
    return text(headerAmountText(state()));
}
QString PanelModel::unitText() const {
    return text(headerUnitText(state()));
}
QString PanelModel::headerLabel() const {
    return text(headerLabelText(state()));
}
bool PanelModel::showsScanActivity() const {
    return state().showsScanActivity;
}
bool PanelModel::refreshDisabled() const {
    return refreshIsDisabled(state());
}

QVariantList PanelModel::barSegments() const {
    QVariantList segments;
    // The qualifier is needed: inside the class a plain `barSegments` finds this getter, which
    // takes no argument.
    for (const BarSegment& segment : vantora::barSegments(state()))
        segments.append(QVariantMap{{"fraction", segment.fraction}, {"color", toQColor(segment.color)}});
    return segments;
}

QString PanelModel::statusArea() const {
    return statusAreaName(vantora::statusArea(state()));
}
QString PanelModel::cleanupTitle() const {
    return text(state().cleanupProgress.title());
}
QString PanelModel::elapsedText() const {
    return text(vantora::elapsedText(state().cleanupProgress));
}
bool PanelModel::showsProgressBar() const {
    return vantora::showsProgressBar(state().cleanupProgress);
}
double PanelModel::progressFraction() const {
    return vantora::progressFraction(state().cleanupProgress);
}
QString PanelModel::removedBytesText() const {
    return text(vantora::removedBytesText(state().cleanupProgress));
}
QString PanelModel::removedFilesText() const {
    return text(vantora::removedFilesText(state().cleanupProgress));
}
QString PanelModel::checkedText() const {
    return text(vantora::checkedText(state().cleanupProgress));
}
QString PanelModel::cleanupPath() const {
    return text(state().cleanupProgress.currentPath);
}
QString PanelModel::scanActivityText() const {
    return text(vantora::scanActivityText(state().scanProgress));
}
QString PanelModel::scanPath() const {
    return text(state().scanProgress.currentPath);
}
QString PanelModel::resultText() const {
    return text(resultLineText(state()));
}
QColor PanelModel::resultColor() const {
    return toQColor(resultLineColor(state()));
}
QString PanelModel::resultTooltip() const {
    return text(resultLineTooltip(state()));
}
bool PanelModel::isClearing() const {
    return state().isClearing;
}
QString PanelModel::clearAllText() const {
    return text(vantora::clearAllText(state()));
}
bool PanelModel::clearAllDisabled() const {
    return clearAllIsDisabled(state());
}
QString PanelModel::versionText() const {
    return QString::fromUtf8(kVersion);
}

} // namespace vantora
