#pragma once

#include "model/cache_manager.h"
#include "model/clear_target.h"
#include "views/qt/panel_rows_model.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantora {

// The panel's view of the shared CacheManager: its published state as QML properties (every one
// announced by `changed` after each batch of the manager's changes) and the operations the views
// call. Lives and is used on the GUI thread, the manager's main queue.
class PanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell creates the panel's model")

    // Summary header and size bar.
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString unitText READ unitText NOTIFY changed)
    Q_PROPERTY(QString headerLabel READ headerLabel NOTIFY changed)
    Q_PROPERTY(bool showsScanActivity READ showsScanActivity NOTIFY changed)
    Q_PROPERTY(bool refreshDisabled READ refreshDisabled NOTIFY changed)
    // Each entry a map with "fraction" and "color".
    Q_PROPERTY(QVariantList barSegments READ barSegments NOTIFY changed)
    // The list.
    Q_PROPERTY(vantora::PanelRowsModel* rows READ rows CONSTANT)
    // Status area: "nothing", "cleanupStatus", "scanActivity" or "resultLine".
    Q_PROPERTY(QString statusArea READ statusArea NOTIFY changed)
    Q_PROPERTY(QString cleanupTitle READ cleanupTitle NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(bool showsProgressBar READ showsProgressBar NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(QString removedBytesText READ removedBytesText NOTIFY changed)
    Q_PROPERTY(QString removedFilesText READ removedFilesText NOTIFY changed)
    Q_PROPERTY(QString checkedText READ checkedText NOTIFY changed)
    Q_PROPERTY(QString cleanupPath READ cleanupPath NOTIFY changed)
    Q_PROPERTY(QString scanActivityText READ scanActivityText NOTIFY changed)
    Q_PROPERTY(QString scanPath READ scanPath NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(QColor resultColor READ resultColor NOTIFY changed)
    Q_PROPERTY(QString resultTooltip READ resultTooltip NOTIFY changed)
    // The result of the clear that ended last, for assistive tools to announce; empty from the
    // start of the next clear, and before the first.
    Q_PROPERTY(QString clearResultAnnouncement READ clearResultAnnouncement NOTIFY changed)
    // Footer.
    Q_PROPERTY(bool isClearing READ isClearing NOTIFY changed)
    Q_PROPERTY(QString clearAllText READ clearAllText NOTIFY changed)
    Q_PROPERTY(bool clearAllDisabled READ clearAllDisabled NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    // `reportPurge` is called after every clear that ran, also one that removed nothing; it
    // decides what to send.
    PanelModel(std::shared_ptr<CacheManager> manager, PurgeReportFunction reportPurge, std::function<void()> onQuit,
               QObject* parent = nullptr);
    ~PanelModel() override;
    PanelModel(const PanelModel&) = delete;
    PanelModel& operator=(const PanelModel&) = delete;

    // The refresh request: a scan with visible activity.
    Q_INVOKABLE void refresh();
    // Clears the caches of the listed application with this short name, then reports "purge_app".
    Q_INVOKABLE void clearApp(const QString& shortName);
    // Clears the shared caches as listed at this moment, then reports "purge_shared".
    Q_INVOKABLE void clearShared();
    // Clears everything listed, then reports "purge_all".
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void quit();
    // The keyboard's Escape: the shell decides whether the panel closes.
    Q_INVOKABLE void close();

    QString amountText() const;
    QString unitText() const;
    QString headerLabel() const;
    bool showsScanActivity() const;
    bool refreshDisabled() const;
    QVariantList barSegments() const;
    PanelRowsModel* rows() { return &rows_; }
    QString statusArea() const;
    QString cleanupTitle() const;
    QString elapsedText() const;
    bool showsProgressBar() const;
    double progressFraction() const;
    QString removedBytesText() const;
    QString removedFilesText() const;
    QString checkedText() const;
    QString cleanupPath() const;
    QString scanActivityText() const;
    QString scanPath() const;
    QString resultText() const;
    QColor resultColor() const;
    QString resultTooltip() const;
    QString clearResultAnnouncement() const { return clearResultAnnouncement_; }
    bool isClearing() const;
    QString clearAllText() const;
    bool clearAllDisabled() const;
    QString versionText() const;

signals:
    void changed();
    void closeRequested();

private:
    const PublishedState& state() const { return manager_->state(); }
    void updateRows();
    void updateClearResultAnnouncement();
    void clear(const ClearTarget& target);

    std::shared_ptr<CacheManager> manager_;

    PurgeReportFunction reportPurge_;
    std::function<void()> onQuit_;
    PanelRowsModel rows_;
    int observerId_ = 0;
    // The findings the rows show, while no clear runs: outside a clear the rows follow from the
    // findings alone, and a refresh tick that found nothing anew needs no row, nor the tooltip of
    // thousands of folders, built again.
    std::optional<std::uint64_t> rowsFindings_;
    bool wasClearing_ = false;
    QString clearResultAnnouncement_;
};

} // namespace vantora
