#include "support/manager_harness.h"
#include "support/qt_test_environment.h"
#include "views/qt/panel_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <memory>

namespace vantora {
namespace {

constexpr std::uint64_t kMiB = 1024ull * 1024;

// The panel's model on a manager over a fixture home with After Effects and Premiere Pro caches
// and a shared cache; the model's signals, and the manager's batches of changes, are counted.
class PanelModelSignals : public testing::QtWarningsFree {
protected:
    PanelModelSignals() {
        h.home.makeFile("Library/Caches/Adobe/After Effects/25.0/render.bin", 3 * kMiB);
        h.home.makeFile("Library/Caches/Adobe/Premiere Pro/25.0/preview.bin", 2 * kMiB);
        h.home.makeFile("Library/Application Support/Adobe/Common/Media Cache Files/clip.cfa", kMiB);
        model = std::make_unique<PanelModel>(
            h.manager, [this](std::uint64_t, std::string_view, const std::string&) { ++reports; }, [] {});
        // After the model's own observer, so that each count is taken once the model has told its views.
        h.manager->addObserver([this] { ++batches; });
    }

    testing::ManagerHarness h;
    std::unique_ptr<PanelModel> model;
    int batches = 0;
    int reports = 0;
};

// `changed` is the one notification of every property: exactly once per batch of the manager's
// changes, so that views re-read each property once, and never for a request that changed nothing.
TEST_F(PanelModelSignals, ChangedComesExactlyOncePerBatchOfTheManagersChanges) {
    QSignalSpy changed(model.get(), &PanelModel::changed);
    QSignalSpy closeRequested(model.get(), &PanelModel::closeRequested);
    EXPECT_EQ(changed.count(), 0) << "making the model announces nothing";

    model->refresh();
    EXPECT_EQ(changed.count(), 1) << "the scan's start, at once";
    ASSERT_TRUE(h.queue.runUntil([&] { return h.state().hasCompletedScan && !h.state().isScanning; }));
    EXPECT_GE(batches, 2);
    EXPECT_EQ(changed.count(), batches);

    const qsizetype beforeIgnored = changed.count();
    model->clearApp(QStringLiteral("Id")); // not listed
    EXPECT_EQ(changed.count(), beforeIgnored);

    model->clearApp(QStringLiteral("Ae"));
    ASSERT_TRUE(h.state().isClearing);
    EXPECT_EQ(changed.count(), batches);
    model->clearAll(); // ignored while the clear runs
    model->refresh();  // so is a scan
    EXPECT_EQ(changed.count(), batches);
    h.waitForClear();
    h.queue.runPending();
    EXPECT_EQ(changed.count(), batches);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(model->resultText().isEmpty());

    EXPECT_EQ(closeRequested.count(), 0);
    model->close();
    EXPECT_EQ(closeRequested.count(), 1);
    EXPECT_EQ(changed.count(), batches) << "closing changes no property";
}

// The list's rows come in once and then stay through scans and clears, each change announced for
// its own row: a reset or a row removed and inserted again would drop the hover state of the row
// under the pointer.
TEST_F(PanelModelSignals, RowsComeInOnceAndThenChangeInPlace) {
    PanelRowsModel* rows = model->rows();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy dataChanged(rows, &QAbstractItemModel::dataChanged);

    h.scanToCompletion();
    ASSERT_EQ(rows->rowCount(), 3) << "After Effects, Premiere Pro, the shared caches";
    int insertedRows = 0;
    for (const auto& signal : inserted) insertedRows += signal[2].toInt() - signal[1].toInt() + 1;
    EXPECT_EQ(insertedRows, 3);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(reset.count(), 0);

    inserted.clear();
    dataChanged.clear();
    h.scanToCompletion();
    EXPECT_EQ(dataChanged.count(), 0) << "a scan that finds nothing new changes no row";

    model->clearApp(QStringLiteral("Ae"));
    h.waitForClear();
    h.queue.runPending();
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_GT(dataChanged.count(), 0);
    for (const auto& signal : dataChanged)
        EXPECT_EQ(signal[0].toModelIndex().row(), signal[1].toModelIndex().row()) << "one row at a time";
    EXPECT_EQ(rows->data(rows->index(0), PanelRowsModel::KeyRole).toString(), "Ae");
    EXPECT_EQ(rows->data(rows->index(0), PanelRowsModel::SizeTextRole).toString(), "0 b");
}

} // namespace
} // namespace vantora
