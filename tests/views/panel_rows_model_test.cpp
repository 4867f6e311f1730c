/*
 * Checks that the list model turns a new set of rows into the smallest set of notifications and
 * still ends with the right contents. Rows are built from bare keys, given to update() twice, and
 * the signals of the second call are counted and compared with what the model then returns.
 */
#include "support/qt_test_environment.h"
#include "views/qt/panel_rows_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace vantora {
namespace {

using PanelRowsModelTest = testing::QtWarningsFree;

// The key serves as the row's name as well, so two lists built from the same keys and size text
// are equal row by row.
std::vector<PanelRow> rowsWithKeys(const std::vector<std::string>& keys, const std::string& sizeText = "1 b") {
    std::vector<PanelRow> rows;
    for (const auto& key : keys)
        rows.push_back({key, RowKind::app, key, palette::textPrimary, "", sizeText, TrailingControl::nothing,
                        TrailingControl::clearPill, false, true});
    return rows;
}

QStringList keysOf(const PanelRowsModel& model) {
    QStringList keys;
    for (int i = 0; i < model.rowCount(); ++i) keys << model.data(model.index(i), PanelRowsModel::KeyRole).toString();
    return keys;
}

// Each case gives the keys before and after and the number of rows that may come and go. From Ae,
// Pr to Pr, Id the row Pr stays, Ae is removed and Id inserted: one of each. Swapping two rows
// also costs one of each, because one row can stay while the other is taken out and put back.
TEST_F(PanelRowsModelTest, KeepsTheRowsThatStayAndInsertsOrRemovesOnlyTheOthers) {
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> after;
        int inserted;
        int removed;
    } cases[] = {
        {{}, {"Ae", "Pr", "Shared"}, 3, 0},
        {{"Ae", "Pr", "Shared"}, {"Ae", "Pr", "Shared"}, 0, 0},
        {{"Ae", "Shared"}, {"Ae", "Pr", "Ps", "Shared"}, 2, 0},
        {{"Ae", "Pr", "Ps", "Shared"}, {"Pr", "Shared"}, 0, 2},
        {{"Ae", "Pr"}, {"Pr", "Id"}, 1, 1},
        {{"Ae", "Pr", "Shared"}, {}, 0, 3},
        // Not a case the panel meets, but the result must still be right.
        {{"Ae", "Pr"}, {"Pr", "Ae"}, 1, 1},
    };
    for (const auto& c : cases) {
        PanelRowsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.update(rowsWithKeys(c.before));
        int inserted = 0;
        int removed = 0;
        // Connected after the first update, so that filling the model is not counted. The range
        // includes both ends: first 1 and last 2 are two rows.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
        model.update(rowsWithKeys(c.after));
        QStringList expected;
        for (const auto& key : c.after) expected << QString::fromStdString(key);
        EXPECT_EQ(keysOf(model), expected);
        EXPECT_EQ(inserted, c.inserted) << expected.join(',').toStdString();
        EXPECT_EQ(removed, c.removed) << expected.join(',').toStdString();
    }
}

// The second list differs from the first in one field of row 1, so a single dataChanged naming
// that row is expected, with row 0 left unmentioned.
TEST_F(PanelRowsModelTest, AnnouncesChangedRowsOnly) {
    PanelRowsModel model;
    model.update(rowsWithKeys({"Ae", "Pr"}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto rows = rowsWithKeys({"Ae", "Pr"});
    rows[1].sizeText = "checking";
    model.update(rows);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), PanelRowsModel::SizeTextRole).toString(), "checking");
    EXPECT_EQ(model.data(model.index(1), PanelRowsModel::ControlWhenHoveredRole).toString(), "clearPill");
}

} // namespace
} // namespace vantora
