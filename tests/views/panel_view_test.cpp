/*
 * Drives the real QML panel in a QQuickView over a fixture home and checks what it draws, what it
 * tells assistive tools and what it reports. A test lays out cache files, shows the panel, then
 * lets the work proceed through the harness's queue while mouse, key and accessibility input goes
 * to the window. A phase gate holds a clear at a chosen phase, so that passing states can be read
 * and grabbed; it is armed before the clear gets there and released before the clear is waited
 * for. Items are looked up by object name, so a renamed item in the QML makes the lookups throw.
 */
#include "support/manager_harness.h"
#include "support/phase_gate.h"
#include "support/qt_test_environment.h"
#include "vantora_version.h"
#include "views/qt/panel_font.h"
#include "views/qt/panel_model.h"
#include "views/qt/qt_colour.h"

#include <QAccessible>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <filesystem>
#include <optional>
#include <stdexcept>

// The plugin is linked statically and nothing else here refers to it; this reference keeps the
// linker from dropping it together with its type registration.
Q_IMPORT_QML_PLUGIN(VantoraPlugin)

namespace vantora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The 64-bit type matters: the largest size built from it, 1024 * kGiB, is 2 to the power of 40
// and would overflow 32 bits.
constexpr std::uint64_t kMiB = 1024ull * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// Paths relative to the fixture home; h.home.at() gives the absolute ones. The first two both
// belong to the After Effects row and the last two both to the shared row, so these rows test
// sizes summed over two folders.
const std::string kAeFolder = "Library/Caches/Adobe/After Effects";
const std::string kAeDatabase = "Library/Caches/com.adobe.AfterEffects";
const std::string kPremiereFolder = "Library/Caches/Adobe/Premiere Pro";
const std::string kPhotoshopFolder = "Library/Caches/Adobe/Photoshop";
const std::string kMediaCacheFiles = "Library/Application Support/Adobe/Common/Media Cache Files";
const std::string kPeakFiles = "Library/Application Support/Adobe/Common/Peak Files";

// One call of the model's report callback. It owns its strings, because the action arrives as a
// string_view that need not outlive the call.
struct Report {
    std::uint64_t bytes;
    std::string action;
    std::string appName;

    // Lets a test compare the whole list of reports at once, which also catches a report too many
    // or in the wrong order.
    friend bool operator==(const Report&, const Report&) = default;
};

// GoogleTest uses this to print a report in a failed comparison; without it the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << report.bytes << " " << report.action << " " << report.appName;
}

// Searches depth first through the visual children, the root itself included, and returns the
// first match or null. Names such as "clearPill" occur once per row, so they have to be looked up
// within a row: from the panel's root the first row's item would be found. Hidden items are found
// as well.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// Allows a difference of 3 per channel, for blending and rounding: 100 matches 103 but not 104.
// Alpha counts too, and grab() returns images without transparency, so a colour expected there has
// to be opaque.
bool isNear(QColor actual, QColor expected) {
    const auto close = [](int a, int b) { return std::abs(a - b) <= 3; };
    return close(actual.red(), expected.red()) && close(actual.green(), expected.green()) &&
           close(actual.blue(), expected.blue()) && close(actual.alpha(), expected.alpha());
}

// The panel as the shell shows it, on a CacheManager over a fixture home; reports and quits are
// captured.
class PanelView : public testing::QtWarningsFree {
protected:
    // The font is set up before a view exists, so that the panel is laid out with it from its
    // first frame. The callbacks capture `this`, so the model must not outlive the fixture.
    PanelView() {
        usePanelFont();
        model = std::make_unique<PanelModel>(
            h.manager,
            [this](std::uint64_t bytes, std::string_view action, const std::string& appName) {
                reports.push_back({bytes, std::string(action), appName});
            },
            [this] { ++quits; });
    }
    // The order matters. A test that ended early may have left a clear held at the gate, so that
    // is let go first. The view goes before the model, which its QML reads, and the model before
    // the harness with the manager it was built on.
    ~PanelView() override {
        gate.release();
        view.reset();
        model.reset();
    }

    // Three applications and the shared caches: After Effects 3 GiB in two folders, Premiere Pro
    // 1.5 GiB, Photoshop 0.5 GiB, shared 1 GiB in two folders.
    void makeThreeApplications() {
        // Together 6 GiB, the "6.00" of the header. After Effects has files of different sizes, so
        // that progress by bytes (2 of 3 GiB) can be told from progress by files (1 of 2).
        h.home.makeFile(kAeFolder + "/25.0/a/b/render.bin", 2 * kGiB);
        h.home.makeFile(kAeDatabase + "/Cache.db", kGiB);
        h.home.makeFile(kPremiereFolder + "/25.0/preview.bin", kGiB + kGiB / 2);
        h.home.makeFile(kPhotoshopFolder + "/CT Font Cache/fonts.bin", kGiB / 2);
        h.home.makeFile(kMediaCacheFiles + "/clip.cfa", 3 * kGiB / 4);
        h.home.makeFile(kPeakFiles + "/clip.pek", kGiB / 4);
    }

    // Shows the panel; as it appears it asks for a scan. Failing to, it ends the test.
    void show() {
        // Throws where a test body would use ASSERT: an ASSERT in a helper returns from the helper
        // alone, and the test would go on with a panel that is not there.
        view = std::make_unique<QQuickView>();
        // Keeps the window's own background out of the image, so that grab() can lay the panel
        // over a desktop colour.
        view->setColor(Qt::transparent);
        // Has to come before setSource(), which creates the root object; the bindings then find
        // the model on their first evaluation.
        view->setInitialProperties({{"model", QVariant::fromValue(model.get())}});
        view->setSource(QUrl("qrc:/Vantora/PopoverView.qml"));
        // A qrc URL loads synchronously, so the status is already final here; an error in the QML
        // ends the test at this point.
        if (view->status() != QQuickView::Ready) throw std::runtime_error("the panel did not load");
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) throw std::runtime_error("the panel was not exposed");
    }

    // Returns once the scan is finished. Before that the list has no rows, and row() would throw.
    void showScanned() {
        show();
        h.scanToCompletion();
    }

    // The item with this object name; a missing one ends the test.
    QQuickItem* item(const QString& name, QQuickItem* within = nullptr) const {
        // Without `within` the search covers the whole panel. Throwing spares the callers a null
        // check, so they can chain property reads on the result.
        QQuickItem* found = findItem(within ? within : view->rootObject(), name);
        if (!found) throw std::runtime_error("no item " + name.toStdString());
        return found;
    }
    QQuickItem* row(const QString& key) const { return item("row-" + key); }
    QString text(const QString& name, QQuickItem* within = nullptr) const {
        return item(name, within)->property("text").toString();
    }
    // isVisible() is the effective state: it is false as well when an ancestor is hidden. It says
    // nothing about opacity, which is why the helpers that wait for a fade look at the opacity
    // instead.
    bool shows(const QString& name, QQuickItem* within = nullptr) const { return item(name, within)->isVisible(); }
    // The tooltip on show, if any: Qt Quick Controls draws it as an item of the window's overlay,
    // owned by the tool tip object that holds the text.
    QObject* visibleToolTip() const {
        // A std::function, because the lambda has to call itself through the captured variable. An
        // item counts when its QObject parent, which can differ from its visual parent, is a tool
        // tip; the class is matched by name since Qt keeps it private.
        std::function<QObject*(QQuickItem*)> search = [&](QQuickItem* at) -> QObject* {
            if (at->isVisible() && at->parent() && at->parent()->inherits("QQuickToolTip")) return at->parent();
            for (QQuickItem* child : at->childItems())
                if (QObject* found = search(child)) return found;
            return nullptr;
        };
        // Starts at the window's content item and not at the panel's root, because the overlay
        // with the tool tips lies beside the root and not below it.
        return search(view->contentItem());
    }
    // The row keys from top to bottom.
    QStringList rowKeys() const {
        // The order of the children in the item tree need not be the order on screen, so the rows
        // are sorted by their y in the scene.
        std::vector<QQuickItem*> rows;
        collectRows(view->rootObject(), rows);
        std::ranges::sort(rows, {}, [](QQuickItem* r) { return r->mapToScene({0, 0}).y(); });
        QStringList keys;
        for (QQuickItem* r : rows) keys << r->property("key").toString();
        return keys;
    }

    // In window coordinates, after the layout has caught up with the latest changes (rendering a
    // frame runs the pending layout passes first).
    QPoint centreOf(QQuickItem* target) const {
        view->grabWindow();
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    void hover(QQuickItem* target) { QTest::mouseMove(view.get(), centreOf(target)); }
    // Moves the pointer off the rows and waits for their pills to finish fading out.
    void hoverNothing() {
        // A point in the window's corner, away from the rows.
        QTest::mouseMove(view.get(), QPoint(2, 2));
        EXPECT_TRUE(testing::processEventsUntil([&] {
            // The keys and items are looked up afresh on every pass, so that no pointer to a row
            // is kept while events are being processed. One slot that is still partly opaque keeps
            // the wait going.
            for (const QString& key : rowKeys())
                if (item("clearPillSlot", row(key))->opacity() > 0) return false;
            return true;
        }));
    }
    // The click goes to the window at the target's centre, whatever state the target is in. That
    // is how the tests show that a disabled control ignores it.
    void click(QQuickItem* target) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(target)); }
    // Hovers the row and waits for its pill to finish fading in.
    QQuickItem* hoverRowPill(const QString& key) {
        // The slot around the pill is what fades, so its opacity is the one to wait for. An
        // animation ends exactly on its target value, which makes the comparison with 1.0 sound.
        // The returned pill is valid for as long as its row stays in the list.
        hover(row(key));
        QQuickItem* slot = item("clearPillSlot", row(key));
        EXPECT_TRUE(testing::processEventsUntil([&] { return slot->opacity() == 1.0; })) << key.toStdString();
        return item("clearPill", row(key));
    }

    // The panel over a plain desktop colour, as a person would see it; saved for review.
    QImage grab(const QString& name) {
        // The grabbed window still has its transparency; painting it over an opaque image gives
        // the colours that the pixel checks compare.
        const QImage window = view->grabWindow();
        QImage shown(window.size(), QImage::Format_RGB32);
        // Without the same pixel ratio the painter would draw the window at the wrong size: at a
        // scale of 2 it would fill a quarter of the image.
        shown.setDevicePixelRatio(window.devicePixelRatio());
        shown.fill(QColor(0x55, 0x60, 0x70));
        // The temporary painter ends with this statement, so the image is complete before it is
        // saved and returned.
        QPainter(&shown).drawImage(0, 0, window);
        QDir().mkpath(VANTORA_SCREENSHOT_DIR);
        // A run at a scale of 2 saves "name-scale-2.png" and so leaves the screenshots of the run
        // at scale 1 in place.
        const QString scale =
            view->devicePixelRatio() == 1 ? QString() : QString("-scale-%1").arg(view->devicePixelRatio());
        shown.save(QString(VANTORA_SCREENSHOT_DIR) + "/" + name + scale + ".png");
        return shown;
    }
    // Takes x and y in the item's own points and turns them into pixels of the image: at a scale
    // of 2 the scene point (10, 5) is pixel (20, 10). Values outside the item are allowed, such as
    // -1 for a ring drawn around it. The item must still be where it was when the image was
    // grabbed.
    QColor pixelIn(const QImage& image, QQuickItem* target, qreal x, qreal y) const {
        return image.pixelColor((target->mapToScene(QPointF(x, y)) * view->devicePixelRatio()).toPoint());
    }
    // What assistive tools see of the item; a missing interface ends the test.
    static QAccessibleInterface* accessible(QQuickItem* target) {
        // Qt owns the interface and keeps it in its cache; callers must not delete it.
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(target);
        if (!found) throw std::runtime_error("no accessible interface for " + target->objectName().toStdString());
        return found;
    }
    // An item without an action interface yields an empty list and not a failure, so that a test
    // can compare the result directly.
    static QStringList actionNames(QQuickItem* target) {
        QAccessibleActionInterface* actions = accessible(target)->actionInterface();
        return actions ? actions->actionNames() : QStringList();
    }
    // Sends no mouse event, so it does not depend on where the pointer is or on whether the item
    // is shown. The item must have an action interface.
    static void accessiblePress(QQuickItem* target) {
        accessible(target)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // Gives the panel the keyboard, as a click inside it does.
    void activate() {
        // Activation is asynchronous: the window system grants it later, and keys sent before that
        // would not reach the panel's focus item.
        view->requestActivate();
        if (!QTest::qWaitForWindowActive(view.get())) throw std::runtime_error("the panel did not become active");
    }
    // Null when no item in the window has the focus.
    QQuickItem* focused() const { return view->activeFocusItem(); }

    void runUntil(const std::function<bool()>& done) { ASSERT_TRUE(h.queue.runUntil(done)); }
    // Arm the gate for the phase first; otherwise the clear may already have moved on when the
    // state is read.
    void runUntilPhase(CleanupPhase phase) {
        runUntil([&] { return h.state().cleanupProgress.phase == phase; });
    }

    // The order of the members is their order of construction, and they are destroyed in reverse:
    // the harness's callback uses the gate, so the gate comes first and goes last. In the same way
    // the view follows the model it shows.
    testing::PhaseGate gate;
    testing::ManagerHarness h{[this](CleanupPhase phase) { gate.reached(phase); }};
    std::vector<Report> reports;
    int quits = 0;
    std::unique_ptr<PanelModel> model;
    std::unique_ptr<QQuickView> view;

private:
    // Appends in tree order and goes on below a row it has found. The prefix is the one row() puts
    // before a key.
    static void collectRows(QQuickItem* root, std::vector<QQuickItem*>& rows) {
        if (root->objectName().startsWith("row-")) rows.push_back(root);
        for (QQuickItem* child : root->childItems()) collectRows(child, rows);
    }
};

// The queue is not run here, so the scan that the panel asked for stays at its start and the state
// before any result can be checked at leisure.
TEST_F(PanelView, BeforeTheFirstScanShowsDashesTheEmptyTrackAndNoRows) {
    makeThreeApplications();
    show();

    EXPECT_TRUE(h.state().isScanning) << "appearing asks for a scan";
    // Dashes stand for an unknown total; a measured total of nothing reads "0" instead.
    EXPECT_EQ(text("amount"), "--");
    EXPECT_EQ(text("unit"), "B");
    EXPECT_EQ(text("label"), "cached");
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_EQ(item("refreshPill")->property("text").toString(), "scanning...");
    EXPECT_TRUE(item("refreshPill")->property("disabled").toBool());
    hover(item("refreshPill"));
    EXPECT_TRUE(item("refreshPill")->property("isHovering").toBool()) << "it still brightens under the pointer";
    EXPECT_TRUE(shows("scanActivity"));
    EXPECT_EQ(text("scanActivity"), "Measuring cache... 0 B checked");
    EXPECT_FALSE(shows("resultLine"));
    EXPECT_EQ(text("version"), QString(kVersion));
    EXPECT_TRUE(item("clearAll")->property("disabled").toBool());

    const QImage image = grab("01-before-first-scan");
    QQuickItem* bar = item("sizeBar");
    // The panel is 318 points wide with a margin of 18 on either side, which leaves 282 for the
    // bar.
    EXPECT_EQ(bar->width(), 318 - 36);
    EXPECT_EQ(bar->height(), 10);
    // The bar is 10 points high, so y 5 is its middle, and y 20 lies 10 points below its lower
    // edge, on the plain panel.
    const QColor track = pixelIn(image, bar, bar->width() / 2, 5);
    const QColor panel = pixelIn(image, bar, bar->width() / 2, 20);
    EXPECT_GT(track.lightness(), panel.lightness()) << "the empty track shows as a lighter band";

    // The panel's text is drawn in Inter (fonts-inter), not in boxes of a missing font.
    for (const char* name : {"amount", "unit", "label", "version"}) {
        // QFontInfo tells which font was really matched; the QFont itself would repeat the
        // requested family even if that were not installed.
        const QFontInfo font(item(name)->property("font").value<QFont>());
        EXPECT_EQ(font.family(), kPanelFontFamily) << name;
    }
    EXPECT_GT(item("amount")->width(), 20);

    click(item("quitPill"));
    EXPECT_EQ(quits, 1);
}

TEST_F(PanelView, ShowsTheScanActivityWhileTheScanMeasures) {
    makeThreeApplications();
    // Empty until the first suitable change, and then the mark that the texts have been captured,
    // so that later changes are passed over.
    std::optional<QString> activity;
    std::optional<QString> path;
    QObject::connect(model.get(), &PanelModel::changed, [&] {
        // The texts have to be read inside the signal, since they disappear when the scan ends. A
        // change without a path yet is passed over, because the path is checked below.
        if (activity || !h.state().showsScanActivity || h.state().scanProgress.currentPath.empty()) return;
        activity = text("scanActivity");
        path = text("scanPath");
        EXPECT_TRUE(shows("scanActivity"));
        grab("02-scanning");
    });
    // The connection is made before this, so that no change of the scan that showing the panel
    // starts can be missed.
    show();
    h.scanToCompletion();

    ASSERT_TRUE(activity.has_value()) << "the first progress report of a scan is always shown";
    EXPECT_TRUE(activity->startsWith("Measuring cache... ") && activity->endsWith(" checked"))
        << activity->toStdString();
    EXPECT_TRUE(path->startsWith(QString::fromStdString(h.home.path()))) << path->toStdString();
    EXPECT_FALSE(item("scanActivity")->isVisible()) << "the activity goes with the scan";
    EXPECT_EQ(item("refreshPill")->property("text").toString(), "refresh");
}

TEST_F(PanelView, AfterAScanListsTheRowsInTableOrderWithDividersAndSegments) {
    makeThreeApplications();
    showScanned();

    EXPECT_EQ(text("amount"), "6.00");
    EXPECT_EQ(text("unit"), "GB");
    EXPECT_EQ(text("label"), "cached");
    // The order is fixed and not by size: Photoshop with 0.5 GiB stands above the shared caches
    // with 1 GiB.
    EXPECT_EQ(rowKeys(), (QStringList{"Ae", "Pr", "Ps", "Shared"}));
    struct Expected {
        const char* key;
        const char* name;
        const char* size;
        bool divider;
    } expected[] = {{"Ae", "After Effects", "3.00 gb", true},
                    {"Pr", "Premiere Pro", "1.50 gb", true},
                    {"Ps", "Photoshop", "512.0 mb", true},
                    {"Shared", "Shared cache", "1.00 gb", false}};
    // The divider separates a row from the one below, so the last row has none. Position and width
    // are checked there too, since a hidden item keeps its geometry.
    for (const auto& e : expected) {
        QQuickItem* r = row(e.key);
        EXPECT_EQ(text("name", r), e.name);
        EXPECT_EQ(text("size", r), e.size);
        EXPECT_EQ(shows("divider", r), e.divider) << e.key;
        EXPECT_EQ(item("divider", r)->x(), 18) << "inset on the left";
        EXPECT_EQ(item("divider", r)->width(), 318 - 36) << "and on the right";
        EXPECT_FALSE(shows("clearPill", r)) << "no pill without the pointer";
        EXPECT_FALSE(shows("spinner", r));
    }
    // One line per folder, each with the last part of its path as the label.
    EXPECT_EQ(row("Ae")->property("tooltip").toString(),
              QString::fromStdString("After Effects: " + h.home.at(kAeFolder) +
                                     "\ncom.adobe.AfterEffects: " + h.home.at(kAeDatabase)));
    EXPECT_FALSE(shows("resultLine"));
    EXPECT_FALSE(shows("scanActivity"));
    EXPECT_FALSE(item("clearAll")->property("disabled").toBool());

    const QImage image = grab("03-scanned");
    // 282 points less three gaps: 138, 69, 23 and 46 points for 1/2, 1/4, 1/12 and 1/6.
    QQuickItem* bar = item("sizeBar");
    // Each centre follows from the widths above and gaps of 2 points: Ae covers 0 to 138, Pr 140
    // to 209, Ps 211 to 234 and Shared 236 to 282. For Pr that gives (140 + 209) / 2 = 174.5.
    const struct {
        qreal centre;
        const char* key;
    } segments[] = {{69, "Ae"}, {174.5, "Pr"}, {222.5, "Ps"}, {259, "Shared"}};
    for (const auto& segment : segments)
        EXPECT_TRUE(isNear(pixelIn(image, bar, segment.centre, 5), toQColor(palette::accentColor(segment.key))))
            << segment.key << " " << pixelIn(image, bar, segment.centre, 5).name().toStdString();
    // One sample inside each gap: 138 to 140, 209 to 211 and 234 to 236.
    for (qreal gap : {139.0, 210.0, 234.0})
        EXPECT_FALSE(isNear(pixelIn(image, bar, gap, 5), toQColor(palette::accentColor("Ae")))) << gap;

    click(item("refreshPill"));
    // Checked before the queue runs again: the state changes within the click itself.
    EXPECT_TRUE(h.state().showsScanActivity) << "the refresh pill asks for a scan";
    EXPECT_TRUE(item("refreshPill")->property("disabled").toBool());
    h.scanToCompletion();
}

// The pointer to Pr's pill is kept across the second scan on purpose: it stays usable because the
// row is updated and not made anew.
TEST_F(PanelView, HoveringARowShowsItsPillThroughRescans) {
    makeThreeApplications();
    showScanned();

    QQuickItem* pill = hoverRowPill("Pr");
    EXPECT_TRUE(pill->isVisible());
    EXPECT_FALSE(pill->property("disabled").toBool());
    EXPECT_TRUE(row("Pr")->property("isHovering").toBool());
    // Ae's pill is looked up within its own row; the highlight belongs to a single row at a time.
    EXPECT_FALSE(shows("clearPill", row("Ae")));
    grab("04-hovering-a-row");

    // A rescan updates the rows in place: the row under the pointer keeps its hover state.
    h.scanToCompletion();
    EXPECT_TRUE(row("Pr")->property("isHovering").toBool());
    EXPECT_TRUE(pill->isVisible());

    hoverNothing();
    EXPECT_FALSE(pill->isVisible()) << "the pill has faded out";

    // The name's tooltip lists the row's folders.
    hover(item("name", row("Ae")));
    QObject* tooltip = nullptr;
    // The tool tip appears after a delay, so events are processed until it is there; the
    // assignment in the condition keeps the object that was found.
    ASSERT_TRUE(testing::processEventsUntil([&] { return (tooltip = visibleToolTip()) != nullptr; }));
    EXPECT_EQ(tooltip->property("text"), row("Ae")->property("tooltip"));
    grab("05-row-tooltip");
}

TEST_F(PanelView, AnApplicationWithoutCachesOffersNoPillAndSaysWhy) {
    // The application's folder alone is enough for a row, although no cache belongs to it; its
    // size is then zero.
    h.home.makeDir("Applications/Adobe Audition 2025");
    h.home.makeFile(kAeFolder + "/a.bin", kMiB);
    showScanned();

    EXPECT_EQ(rowKeys(), (QStringList{"Ae", "Au"}));
    EXPECT_EQ(text("size", row("Au")), "0 b");
    EXPECT_EQ(row("Au")->property("tooltip").toString(),
              "No persistent disk cache found. Scratch disks and project files are excluded.");
    // The row still lights up under the pointer, so the missing pill is due to the size and not to
    // a hover that was not noticed.
    hover(row("Au"));
    EXPECT_TRUE(row("Au")->property("isHovering").toBool());
    EXPECT_FALSE(shows("clearPill", row("Au")));
    EXPECT_FALSE(shows("divider", row("Au")));
}

TEST_F(PanelView, AClearShowsEachPhaseAndEndsWithTheResultAndTheReport) {
    makeThreeApplications();
    showScanned();

    // Armed before the click, because the clear enters this phase as it starts.
    gate.holdAt(CleanupPhase::measuring);
    click(hoverRowPill("Ae"));
    ASSERT_TRUE(h.state().isClearing);
    // While the clear is still measuring, what remains is not known, so the total shows dashes,
    // now with the label of a running clear.
    EXPECT_EQ(text("amount"), "--");
    EXPECT_EQ(text("unit"), "GB");
    EXPECT_EQ(text("label"), "remaining");
    EXPECT_TRUE(item("refreshPill")->property("disabled").toBool());
    EXPECT_EQ(text("cleanupTitle"), "Measuring After Effects...");
    EXPECT_EQ(text("elapsed"), "0s");
    EXPECT_TRUE(shows("checked"));
    EXPECT_EQ(text("checked"), "0 B checked \u00B7 0 files");
    EXPECT_FALSE(shows("progressBar"));
    // The row being cleared gives up its old size for a word, while the other rows keep theirs.
    EXPECT_EQ(text("size", row("Ae")), "checking");
    EXPECT_EQ(text("size", row("Pr")), "1.50 gb");
    EXPECT_FALSE(shows("spinner", row("Ae"))) << "no folder is at work yet";
    EXPECT_TRUE(item("clearAll")->property("disabled").toBool());
    EXPECT_EQ(text("clearAllText"), "clearing...");
    EXPECT_TRUE(shows("clearAllSpinner"));
    grab("06-clearing-measuring");

    // Moving the hold on lets the clear leave the measuring phase and stops it again before a file
    // is removed, which is why the counts below are still at zero.
    gate.holdAt(CleanupPhase::clearing);
    runUntilPhase(CleanupPhase::clearing);
    // The elapsed time follows the queue's clock, so exactly three seconds pass here without any
    // real waiting.
    h.queue.advance(3s);
    EXPECT_EQ(text("elapsed"), "3s");
    EXPECT_TRUE(text("cleanupTitle").startsWith("Clearing ")) << text("cleanupTitle").toStdString();
    EXPECT_EQ(text("cleanupTitle"), QString::fromStdString(h.state().cleanupProgress.title()));
    EXPECT_EQ(text("amount"), "6.00");
    EXPECT_EQ(text("label"), "remaining");
    EXPECT_TRUE(shows("progressBar"));
    EXPECT_EQ(item("progressBar")->property("value").toDouble(), 0.0);
    EXPECT_EQ(text("removedBytes"), "0 B removed");
    EXPECT_EQ(text("removedFiles"), "0/2 files");
    EXPECT_FALSE(shows("checked"));
    EXPECT_TRUE(shows("spinner", row("Ae"))) << "the spinner marks the row at work, hovered or not";
    EXPECT_FALSE(shows("spinner", row("Pr")));
    // Another row offers its pill, disabled: a click on it starts nothing.
    QQuickItem* otherPill = hoverRowPill("Pr");
    EXPECT_TRUE(otherPill->property("disabled").toBool());
    // That this started nothing shows at the end, where the list of reports holds After Effects
    // alone.
    click(otherPill);
    grab("07-clearing-another-row-hovered");

    gate.holdAt(CleanupPhase::finishing, 2);
    runUntilPhase(CleanupPhase::finishing);
    EXPECT_EQ(text("cleanupTitle"), "Finishing After Effects folders...");
    // The bar goes by bytes and not by files: the 2 GiB file is gone and the 1 GiB file is not,
    // which makes 2/3, while the count of files stands at 1/2.
    EXPECT_NEAR(item("progressBar")->property("value").toDouble(), 2.0 / 3.0, 1e-9);
    EXPECT_EQ(text("removedBytes"), "2.00 GB removed");
    EXPECT_EQ(text("removedFiles"), "1/2 files");
    EXPECT_EQ(text("cleanupPath"), QString::fromStdString(h.state().cleanupProgress.currentPath));
    EXPECT_TRUE(shows("spinner", row("Ae")));
    hoverNothing();
    grab("08-clearing-finishing");

    gate.holdAt(CleanupPhase::verifying);
    runUntilPhase(CleanupPhase::verifying);
    EXPECT_EQ(text("cleanupTitle"), "Checking remaining cache...");
    // The remaining size is being measured again, so the total goes back to dashes and the count
    // of checked bytes replaces the bar.
    EXPECT_EQ(text("amount"), "--");
    EXPECT_TRUE(shows("checked"));
    EXPECT_FALSE(shows("progressBar"));
    grab("09-clearing-verifying");

    // From here on no phase is held, so the clear can run to its end; waiting for it with the gate
    // still closed would not finish.
    gate.release();
    h.waitForClear();
    EXPECT_EQ(reports, (std::vector<Report>{{3 * kGiB, "purge_app", "After Effects"}}));
    // Clearing removes what is in a cache folder and keeps the folder itself. The checks below
    // show that the second folder's file went too and that another application's file was left
    // alone.
    EXPECT_TRUE(fs::is_empty(h.home.at(kAeFolder))) << "the folder stays, emptied";
    EXPECT_FALSE(fs::exists(h.home.at(kAeDatabase + "/Cache.db")));
    EXPECT_TRUE(fs::exists(h.home.at(kPremiereFolder + "/25.0/preview.bin")));
    EXPECT_TRUE(shows("resultLine"));
    EXPECT_EQ(text("resultLine"), "Removed 3.00 GB \u00B7 2 files\nVerified 0 B remaining");
    EXPECT_TRUE(isNear(item("resultLine")->property("color").value<QColor>(), toQColor(palette::textSecondary)));
    EXPECT_EQ(item("resultLine")->property("lineCount").toInt(), 2);
    EXPECT_EQ(model->resultTooltip(), "");
    EXPECT_EQ(text("size", row("Ae")), "0 b");
    // 6 GiB less the 3 GiB removed. The header is up to date without another scan.
    EXPECT_EQ(text("amount"), "3.00");
    EXPECT_EQ(text("label"), "cached");
    EXPECT_FALSE(shows("spinner", row("Ae")));
    grab("10-result");
}

// The files a program held open stay; the result line says how many within its two lines.
TEST_F(PanelView, AClearThatLeftFilesInUseSaysSoWithinTheTwoLines) {
    makeThreeApplications();
    // Marks the 2 GiB file as held open by a process. Of After Effects' 3 GiB that leaves the 1
    // GiB database to remove, hence "Removed 1.00 GB" and 2.00 GB remaining.
    h.processes.addDescriptor(300, 3, h.home.at(kAeFolder + "/25.0/a/b/render.bin"));
    showScanned();

    click(hoverRowPill("Ae"));
    h.waitForClear();

    EXPECT_EQ(text("resultLine"),
              "Removed 1.00 GB \u00B7 1 file\nVerified 2.00 GB remaining \u00B7 1 file in use kept");
    EXPECT_TRUE(isNear(item("resultLine")->property("color").value<QColor>(), toQColor(palette::textSecondary)));
    view->grabWindow(); // lays the text out
    EXPECT_EQ(item("resultLine")->property("lineCount").toInt(), 2);
    // A line count of 2 alone would not prove that the text fits, since a text cut off at its
    // second line has two lines as well.
    EXPECT_FALSE(item("resultLine")->property("truncated").toBool()) << "nothing is cut off";
    EXPECT_EQ(text("size", row("Ae")), "2.00 gb");
    hoverNothing();
    grab("12-result-with-files-in-use");
}

TEST_F(PanelView, AClearThatMetProblemsEndsWithTheShortOrangeResultAndItsLines) {
    makeThreeApplications();
    showScanned();

    // Held here, the clear has already planned which files to remove but has not removed any, so
    // the swap below falls between the plan and the removal.
    gate.holdAt(CleanupPhase::clearing);
    click(hoverRowPill("Ae"));
    runUntilPhase(CleanupPhase::clearing);
    // A folder where a file was planned: it cannot be removed as a file.
    const std::string replaced = h.home.at(kAeDatabase + "/Cache.db");
    // The file has to go first: a directory cannot be created at a path where a file still exists.
    fs::remove(replaced);
    fs::create_directory(replaced);
    gate.release();
    h.waitForClear();

    // Only the 2 GiB render.bin could be removed. The failure of one file does not stop the
    // others, and the report below counts the bytes really removed, not the 3 GiB planned.
    EXPECT_EQ(text("resultLine"), "Removed 2.00 GB; some files could not be cleared");
    EXPECT_TRUE(isNear(item("resultLine")->property("color").value<QColor>(), toQColor(palette::warningOrange)));
    EXPECT_EQ(reports, (std::vector<Report>{{2 * kGiB, "purge_app", "After Effects"}}));
    hoverNothing();
    grab("11-result-with-problems");
    // The problems are the result line's tooltip.
    hover(item("resultLine"));
    QObject* tooltip = nullptr;
    ASSERT_TRUE(testing::processEventsUntil([&] { return (tooltip = visibleToolTip()) != nullptr; }));
    // A problem's line is the path followed by the system's own text for the error, here the one
    // for removing a directory as if it were a file.
    EXPECT_EQ(tooltip->property("text").toString(), QString::fromStdString(replaced + ": Is a directory"));
}

TEST_F(PanelView, ScanWarningsAloneSaySomeFoldersCouldNotBeRead) {
    // Mode bits do not stop a process with root's override, so the locked folder would be read and
    // no warning would arise.
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    h.home.makeFile(kAeFolder + "/readable.bin", kMiB);
    h.home.makeFile(kAeFolder + "/locked/x.bin", kMiB);
    // With no permission bits the folder cannot be listed, while the readable file beside it still
    // gives After Effects a size.
    h.home.setMode(kAeFolder + "/locked", 0);
    showScanned();

    ASSERT_FALSE(h.state().scanWarnings.empty());
    // The result line serves scan warnings too: no clear has run in this test.
    EXPECT_TRUE(shows("resultLine"));
    EXPECT_EQ(text("resultLine"), "Some cache folders could not be read");
    EXPECT_TRUE(isNear(item("resultLine")->property("color").value<QColor>(), toQColor(palette::warningOrange)));
    EXPECT_EQ(model->resultTooltip(), QString::fromStdString(h.state().scanWarnings.front()));
    grab("12-scan-warnings");
}

TEST_F(PanelView, TheSharedRowAndClearAllClearTheirCachesAndReportTheirOwnActions) {
    makeThreeApplications();
    showScanned();

    click(hoverRowPill("Shared"));
    h.waitForClear();
    // The report has a name of its own, "Shared Cache", while the row reads "Shared cache".
    EXPECT_EQ(reports, (std::vector<Report>{{kGiB, "purge_shared", "Shared Cache"}}));
    EXPECT_FALSE(fs::exists(h.home.at(kMediaCacheFiles + "/clip.cfa")));
    EXPECT_TRUE(fs::exists(h.home.at(kAeDatabase + "/Cache.db")));

    // Takes the pointer off the shared row before the next clear, so that no pill is left showing
    // in the screenshot.
    hoverNothing();
    gate.holdAt(CleanupPhase::clearing);
    click(item("clearAll"));
    runUntilPhase(CleanupPhase::clearing);
    EXPECT_TRUE(text("cleanupTitle").startsWith("Clearing ")) << text("cleanupTitle").toStdString();
    EXPECT_TRUE(item("clearAll")->property("disabled").toBool());
    EXPECT_EQ(text("clearAllText"), "clearing...");
    grab("13-clearing-all");
    gate.release();
    h.waitForClear();
    ASSERT_EQ(reports.size(), 2u);
    // 6 GiB less the 1 GiB of shared caches already cleared. Clearing everything makes one report
    // for the lot, not one per application.
    EXPECT_EQ(reports[1], (Report{5 * kGiB, "purge_all", "All"}));

    // Nothing is left to clear: the button is disabled and a click on it starts nothing.
    h.scanToCompletion();
    // Zero is a measured result here, unlike the dashes before the first scan.
    EXPECT_EQ(text("amount"), "0");
    EXPECT_EQ(text("unit"), "B");
    EXPECT_TRUE(item("clearAll")->property("disabled").toBool());
    click(item("clearAll"));
    EXPECT_FALSE(h.state().isClearing);
}

// Where the pointer rests on Premiere Pro's row when a scan drops it: on the pill it clicked, or
// on the name it moved to afterwards. Whatever part of the dropped row was under the pointer, the
// row that slides up in its place lights up.
class PanelViewPointerAtRest : public PanelView, public ::testing::WithParamInterface<const char*> {};

// Runs once per resting place. The point is worked out once and reused, because the test is about
// a pointer that stays put while the rows move beneath it.
TEST_P(PanelViewPointerAtRest, ARowThatSlidUnderAStillPointerLightsUpButItsPillWaitsForThePointerToMove) {
    const QString restsOn = GetParam();
    makeThreeApplications();
    showScanned();

    // Clearing Premiere Pro empties its only folder, so the next scan drops its row and
    // Photoshop's row slides up under the pointer, still resting where it was on Premiere's.
    const QPoint onPill = centreOf(hoverRowPill("Pr"));
    QTest::mouseMove(view.get(), onPill);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, onPill);
    h.waitForClear();
    ASSERT_EQ(reports, (std::vector<Report>{{kGiB + kGiB / 2, "purge_app", "Premiere Pro"}}));
    // Premiere Pro's row is still listed after the clear, at zero; the next scan is what drops it.
    // Its parts can therefore still be located here.
    const QPoint spot = centreOf(item(restsOn, row("Pr")));
    // For "name" this moves the pointer off the clicked pill; for "clearPill" it stays on the
    // pill's place. It is the last movement before the list changes.
    QTest::mouseMove(view.get(), spot);
    h.scanToCompletion();
    ASSERT_EQ(rowKeys(), (QStringList{"Ae", "Ps", "Shared"}));

    QQuickItem* pill = item("clearPill", row("Ps"));
    // No mouse event is sent after the scan, so the highlight has to come from the row's movement
    // alone.
    ASSERT_TRUE(testing::processEventsUntil([&] { return item("clearPillSlot", row("Ps"))->opacity() == 1.0; }))
        << "the highlight and the pill follow the pointer";
    EXPECT_TRUE(row("Ps")->property("isHovering").toBool());
    QQuickItem* part = item(restsOn, row("Ps"));
    // Guards the checks below: if the rows did not line up, the click would miss the pill and its
    // being ignored would prove nothing.
    ASSERT_TRUE(part->contains(part->mapFromScene(spot))) << "the same part of Photoshop's row lies under the pointer";
    EXPECT_TRUE(pill->property("looksDisabled").toBool()) << "dimmed: the pointer was aimed at another row";
    grab("14-list-moved-under-the-pointer-on-the-" + restsOn);

    // Applies to the case that rests on the pill; a click on the name would not aim at a button at
    // all.
    if (part == pill) {
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, spot);
        EXPECT_FALSE(h.state().isClearing) << "the pill takes no click before the pointer moves";
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_TRUE(fs::exists(h.home.at(kPhotoshopFolder + "/CT Font Cache/fonts.bin")));
    }

    // Once the pointer moves over the row, its pill is the user's aim, brightened while under it.
    QTest::mouseMove(view.get(), spot + QPoint(1, 0));
    // One point of real movement is enough to end the dimming. The pill itself counts as hovered
    // only when the pointer lies on it, not when it lies on the name.
    EXPECT_TRUE(testing::processEventsUntil([&] { return !pill->property("looksDisabled").toBool(); }));
    EXPECT_EQ(pill->property("isHovering").toBool(), part == pill);
}

// The value becomes the test's name suffix, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(PanelView, PanelViewPointerAtRest, ::testing::Values("clearPill", "name"),
                         [](const auto& spot) { return std::string(spot.param); });

TEST_F(PanelView, AHiddenOrFadingPillTakesNoClick) {
    makeThreeApplications();
    showScanned();

    QQuickItem* pill = hoverRowPill("Ae");
    // Taken while the pill is fully shown; the same point is clicked later, when the pill is
    // hidden or has barely begun to fade in.
    const QPoint spot = centreOf(pill);
    hoverNothing();
    // The pointer comes back and clicks before the pill has faded in.
    QTest::mouseMove(view.get(), spot);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, spot);
    // Can be checked at once, since a click that is accepted sets this state before it returns.
    EXPECT_FALSE(h.state().isClearing);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PanelView, LongSizesFitTheirBoxAndTooltipLinesKeepToThePanel) {
    // Two folders that make one byte less than a GiB.
    h.home.makeFile(kAeFolder + "/25.0/render.bin", kGiB - kMiB - 1);
    // With the file above this makes 1 GiB less one byte, which is still below the limit for "gb".
    // Rounded to one decimal, 1023.999999 MiB reads "1024.0 mb", the longest text in that unit.
    h.home.makeFile(kAeDatabase + "/Cache.db", kMiB);
    // 1024 GiB still reads in "gb", which gives the widest size text of this test.
    h.home.makeFile(kPremiereFolder + "/25.0/preview.bin", 1024 * kGiB);
    showScanned();

    for (const auto& [key, size] : {std::pair{"Ae", "1024.0 mb"}, std::pair{"Pr", "1024.00 gb"}}) {
        QQuickItem* sizeText = item("size", row(key));
        EXPECT_EQ(text("size", row(key)), size);
        // The box has a fixed width, so the text's own width is compared with it; a longer text
        // would be cut off.
        EXPECT_EQ(sizeText->width(), 68);
        EXPECT_LE(sizeText->property("contentWidth").toDouble(), 68) << size;
        EXPECT_FALSE(sizeText->property("truncated").toBool()) << size;
    }

    hover(item("name", row("Ae")));
    QObject* tooltip = nullptr;
    ASSERT_TRUE(testing::processEventsUntil([&] { return (tooltip = visibleToolTip()) != nullptr; }));
    const QStringList lines = tooltip->property("text").toString().split('\n');
    ASSERT_EQ(lines.size(), 2);
    grab("15-long-sizes-and-tooltip");
    auto* plate = qvariant_cast<QQuickItem*>(tooltip->property("contentItem"));
    ASSERT_NE(plate, nullptr);
    const QList<QQuickItem*> shown = plate->childItems();
    // The children are matched to the lines by index, so there have to be at least as many;
    // further children after them do no harm.
    ASSERT_GE(shown.size(), lines.size());
    for (int index = 0; index < lines.size(); ++index) {
        QQuickItem* line = shown[index];
        EXPECT_EQ(line->property("text").toString(), lines[index]);
        EXPECT_EQ(line->property("lineCount").toInt(), 1) << "one line per folder";
        // Measured in the scene, since the tool tip lies in the overlay with an origin of its own.
        // Its lines have to stay between 0 and the panel's width of 318.
        const QRectF onScreen = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
        EXPECT_GE(onScreen.left(), 0);
        EXPECT_LE(onScreen.right(), 318) << lines[index].toStdString();
    }
    // The item's text is still the full path, as compared above; what is shortened is the drawing
    // alone.
    EXPECT_TRUE(shown[0]->property("truncated").toBool()) << "the long path loses its middle";
}

TEST_F(PanelView, EveryDividerCoversWholePixelRows) {
    makeThreeApplications();
    showScanned();
    hoverNothing();
    const QImage image = grab("16-dividers");

    std::vector<QQuickItem*> dividers{item("headerDivider")};
    // The shared row is left out because it is last and its divider is hidden.
    for (const char* key : {"Ae", "Pr", "Ps"}) dividers.push_back(item("divider", row(key)));
    for (QQuickItem* divider : dividers) {
        const qreal top = divider->mapToScene(QPointF(0, 0)).y();
        // A line one point high at a fractional y would be spread over two pixel rows and look
        // blurred and faint.
        EXPECT_EQ(top, std::round(top)) << "on a pixel row";
        EXPECT_EQ(divider->height(), 1);
        const QColor line = pixelIn(image, divider, divider->width() / 2, 0);
        // Two points above the divider is plain background; the margin of 10 in lightness asks for
        // a line that can be seen, not just a rounding difference.
        const QColor above = pixelIn(image, divider, divider->width() / 2, -2);
        EXPECT_GT(line.lightness(), above.lightness() + 10) << "drawn at y " << top;
    }
}

TEST_F(PanelView, ScreenReadersFindEveryControlByRoleAndName) {
    makeThreeApplications();
    showScanned();
    // Shows Ae's pill, while the shared row's pill stays hidden; both have to be found by role and
    // name.
    hoverRowPill("Ae");

    // A row's name joins its title and its size, so that a reader hears both on one stop. A pill's
    // name includes its row's title, because "clear" alone would be the same for all rows.
    const struct {
        QQuickItem* control;
        QAccessible::Role role;
        QString name;
    } controls[] = {
        {item("refreshPill"), QAccessible::Button, "refresh"},
        {item("clearAll"), QAccessible::Button, "clear all"},
        {item("quitPill"), QAccessible::Button, "quit"},
        {row("Ae"), QAccessible::ListItem, "After Effects, 3.00 gb"},
        {row("Shared"), QAccessible::ListItem, "Shared cache, 1.00 gb"},
        {item("clearPill", row("Ae")), QAccessible::Button, "clear After Effects"},
        {item("clearPill", row("Shared")), QAccessible::Button, "clear Shared cache"},
    };
    for (const auto& c : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(accessible, nullptr) << c.name.toStdString();
        EXPECT_EQ(accessible->role(), c.role) << c.name.toStdString();
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
    }

    // A screen reader's press is a click.
    QAccessibleInterface* clear = QAccessible::queryAccessibleInterface(item("clearPill", row("Ae")));
    ASSERT_NE(clear->actionInterface(), nullptr);
    clear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Nothing has run the queue yet: the press starts the clear at once, just as a click does.
    EXPECT_TRUE(h.state().isClearing);
    h.waitForClear();
    QAccessible::queryAccessibleInterface(item("quitPill"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(quits, 1);
}

TEST_F(PanelView, AScreenReaderSeesWhatIsShownAndPressesARowPillWherePointerIs) {
    makeThreeApplications();
    showScanned();
    hoverNothing();

    // With the pointer away the row pills are hidden: not showing and out of the keyboard's
    // reach, yet a screen reader's deliberate press still works.
    for (const char* key : {"Ae", "Pr", "Ps", "Shared"}) {
        QQuickItem* pill = item("clearPill", row(key));
        const QAccessible::State state = accessible(pill)->state();
        // Hidden and disabled are separate states: the pill reports that it is not showing, but
        // not that it cannot be pressed.
        EXPECT_TRUE(state.invisible) << key;
        EXPECT_FALSE(state.focusable) << key;
        EXPECT_FALSE(state.disabled) << key;
        EXPECT_EQ(actionNames(pill), QStringList{QAccessibleActionInterface::pressAction()}) << key;
        // The action is sent although the pill does not offer it, as a client might do, and it
        // must have no effect.
        accessible(pill)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        EXPECT_FALSE(pill->hasActiveFocus()) << key << ": a hidden pill takes no focus";
    }
    for (const char* name : {"refreshPill", "clearAll", "quitPill"}) {
        const QAccessible::State state = accessible(item(name))->state();
        EXPECT_FALSE(state.invisible) << name;
        EXPECT_FALSE(state.disabled) << name;
        EXPECT_TRUE(state.focusable) << name;
        // The comparison covers the whole list, so an action that is offered twice or is missing
        // fails it, and so does a different order.
        EXPECT_EQ(actionNames(item(name)), (QStringList{QAccessibleActionInterface::pressAction(),
                                                        QAccessibleActionInterface::setFocusAction()}))
            << name << ": each action once";
    }
    EXPECT_EQ(accessible(item("total"))->role(), QAccessible::StaticText);
    // Amount, unit and label are three texts on screen but one phrase to a screen reader.
    EXPECT_EQ(accessible(item("total"))->text(QAccessible::Name), "6.00 GB cached");

    gate.holdAt(CleanupPhase::clearing);
    // The pointer is still away and the pill hidden, so this is the deliberate press described
    // above.
    accessiblePress(item("clearPill", row("Ae")));
    runUntilPhase(CleanupPhase::clearing);
    // While it runs the other pills and "clear all" cannot be pressed, and say so.
    EXPECT_TRUE(accessible(item("clearPill", row("Pr")))->state().disabled);
    EXPECT_TRUE(accessible(item("clearAll"))->state().disabled);
    // Must be ignored; the single report and the surviving preview.bin below prove it.
    accessiblePress(item("clearPill", row("Pr")));
    EXPECT_EQ(accessible(item("total"))->text(QAccessible::Name), "6.00 GB remaining");
    for (const char* name : {"cleanupTitle", "removedBytes", "removedFiles", "elapsed"})
        EXPECT_EQ(accessible(item(name))->text(QAccessible::Name), text(name)) << name;
    EXPECT_EQ(accessible(item("progressBar"))->role(), QAccessible::ProgressBar);
    // The notice becomes visible only with the result, because its appearance is what makes the
    // announcement.
    EXPECT_FALSE(item("clearResultNotice")->isVisible()) << "nothing to announce while the clear runs";
    gate.release();
    h.waitForClear();

    EXPECT_EQ(reports, (std::vector<Report>{{3 * kGiB, "purge_app", "After Effects"}}));
    EXPECT_TRUE(fs::exists(h.home.at(kPremiereFolder + "/25.0/preview.bin")));
    const QString result = "Removed 3.00 GB \u00B7 2 files\nVerified 0 B remaining";
    EXPECT_EQ(accessible(item("resultLine"))->text(QAccessible::Name), result);
    EXPECT_EQ(accessible(item("total"))->text(QAccessible::Name), "3.00 GB cached");
    // The end is announced: a notification shows with the result.
    QQuickItem* notice = item("clearResultNotice");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(accessible(notice)->role(), QAccessible::Notification);
    EXPECT_EQ(accessible(notice)->text(QAccessible::Name), result);
    // A row with nothing left offers no pill, to the pointer or to a screen reader.
    EXPECT_EQ(text("size", row("Ae")), "0 b");
    // The pill is the row's one accessible child, so a count of zero means that it has left the
    // tree and is not merely hidden. Premiere Pro's hidden pill still counts.
    EXPECT_EQ(accessible(row("Ae"))->childCount(), 0);
    EXPECT_EQ(accessible(row("Pr"))->childCount(), 1);
}

TEST_F(PanelView, TheDimmedClearAllIsReportedInsensitiveAndTakesNoPress) {
    h.home.makeFile(kAeFolder + "/a.bin", kMiB);
    showScanned();
    // Needed for the Return key further down, which otherwise would not reach the panel.
    activate();

    accessiblePress(item("clearAll"));
    h.waitForClear();
    // The clear is followed by a scan, so that the total of zero rests on a fresh measurement.
    h.scanToCompletion();
    ASSERT_EQ(text("amount"), "0");
    const QAccessible::State state = accessible(item("clearAll"))->state();
    EXPECT_TRUE(state.disabled);
    EXPECT_FALSE(state.focusable);
    EXPECT_FALSE(state.invisible);
    accessiblePress(item("clearAll"));
    // Tries the keyboard's way round the disabled state: the focus is forced onto the button and
    // Return pressed. Neither that nor the press before it may start a clear.
    item("clearAll")->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(h.state().isClearing);
    // The one report is from the first, accepted press.
    EXPECT_EQ(reports.size(), 1u);
}

// Also run at a scale of 2 (views_qt_focus_ring_at_scale_2) for its screenshots.
TEST_F(PanelView, TheKeyboardMovesThroughRowsAndControlsWithAFocusRingAndPresses) {
    makeThreeApplications();
    showScanned();
    hoverNothing();
    // The reference for the ring checks: the same pixels are compared before and after the focus
    // arrives.
    const QImage pointerOnly = grab("17-before-the-keyboard");
    // Given the keyboard, the panel looks the same until a key moves the focus.
    activate();
    // Compares the images pixel by pixel, so a ring or highlight shown on activation alone would
    // fail here.
    EXPECT_EQ(grab("18-keyboard-no-focus-yet"), pointerOnly);

    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(focused(), item("refreshPill"));
    const QImage onRefresh = grab("19-focus-ring-refresh");
    QQuickItem* refresh = item("refreshPill");
    // One point left of the pill, at half its height, where the ring runs outside its edge.
    EXPECT_GT(pixelIn(onRefresh, refresh, -1, refresh->height() / 2).lightness(),
              pixelIn(pointerOnly, refresh, -1, refresh->height() / 2).lightness() + 60)
        << "a ring around the pill";

    // The next stop is the first row: it lights up and offers its pill as under the pointer.
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(focused(), row("Ae"));
    // The highlight has two sources, pointer and keyboard; the hover state must stay false, as the
    // pointer is elsewhere.
    EXPECT_TRUE(row("Ae")->property("isHighlighted").toBool());
    EXPECT_FALSE(row("Ae")->property("isHovering").toBool());
    QQuickItem* pill = item("clearPill", row("Ae"));
    ASSERT_TRUE(testing::processEventsUntil([&] { return item("clearPillSlot", row("Ae"))->opacity() == 1.0; }));
    EXPECT_FALSE(accessible(pill)->state().invisible);
    const QImage onRow = grab("20-focus-ring-row");
    // A row's ring runs inside its edge, so the sample is taken 3.5 points in from the left.
    EXPECT_GT(pixelIn(onRow, row("Ae"), 3.5, row("Ae")->height() / 2).lightness(),
              pixelIn(pointerOnly, row("Ae"), 3.5, row("Ae")->height() / 2).lightness() + 60)
        << "a ring inside the row";

    // The pill can be the next stop because its row is highlighted; a hidden pill takes no focus.
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(focused(), pill);
    EXPECT_FALSE(pill->property("looksDisabled").toBool()) << "the pointer's aim does not dim it for the keyboard";
    const QImage onPill = grab("21-focus-ring-pill");
    // Compared with the image before this Tab and not with the first one, in which the pill was
    // not shown at all; the difference is then the ring alone.
    EXPECT_GT(pixelIn(onPill, pill, pill->width() / 2, -1).lightness(),
              pixelIn(onRow, pill, pill->width() / 2, -1).lightness() + 60);

    // The arrows follow the same order; the row left behind hides its pill again, so that going
    // back lands on the row first.
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(focused(), row("Pr"));
    EXPECT_FALSE(row("Ae")->property("isHighlighted").toBool());
    // One step back from Premiere Pro would be Ae's pill if that were still shown. It was hidden
    // when the focus left the row, so the row itself is next.
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(focused(), row("Ae"));
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(focused(), pill);

    // Return presses the focused pill, the same as a click on it.
    QTest::keyClick(view.get(), Qt::Key_Return);
    h.waitForClear();
    EXPECT_EQ(reports, (std::vector<Report>{{3 * kGiB, "purge_app", "After Effects"}}));
    EXPECT_TRUE(fs::exists(h.home.at(kPremiereFolder + "/25.0/preview.bin")));
    EXPECT_EQ(focused(), row("Ae")) << "the pill went with the caches; the focus stays on its row";

    // Tab reaches the footer through the rest of the list, which scrolls to show the focused row.
    QTest::keyClick(view.get(), Qt::Key_Tab);
    // Stops at "clear all" or, if the focus went round without meeting it, at the refresh pill.
    // The second condition keeps a missing stop from looping for ever; the check after the loop
    // then fails.
    while (focused() != item("clearAll") && focused() != item("refreshPill")) {
        if (focused()->objectName().startsWith("row-")) {
            // The row's top 40 points in the list's coordinates, where 0 to the list's height is
            // the part on show. A row that had not been scrolled into view would lie outside.
            const QRectF shown = focused()->mapRectToItem(item("list"), QRectF(0, 0, focused()->width(), 40));
            EXPECT_GE(shown.top(), 0) << focused()->objectName().toStdString();
            EXPECT_LE(shown.bottom(), item("list")->height()) << focused()->objectName().toStdString();
        }
        QTest::keyClick(view.get(), Qt::Key_Tab);
    }
    EXPECT_EQ(focused(), item("clearAll"));
    hoverNothing();
    QTest::qWait(300); // the rows' highlight fades in 0.15 seconds
    grab("22-focus-ring-clear-all");
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(focused(), item("quitPill"));
    // Space presses a control as Return does. The quit callback merely counts, so the test can go
    // on.
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(quits, 1);

    // Created after the earlier steps, so it counts the Escape key's request alone.
    QSignalSpy closes(model.get(), &PanelModel::closeRequested);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(closes.size(), 1);
    // Shown again, the panel starts with no control focused.
    view->hide();
    view->show();
    activate();
    // The focus is back on the panel's root, so the quit pill that had it before does not get it
    // again and a stray key presses nothing.
    EXPECT_EQ(focused(), view->rootObject());
}

} // namespace
} // namespace vantora
