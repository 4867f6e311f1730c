#include "tray_application.h"

#include "backend/purge_history_channel.h"
#include "backend/settings.h"
#include "model/cache_manager.h"
#include "shell/app_delegate.h"
#include "shell/display_platform.h"
#include "shell/qt_main_queue.h"
#include "shell/termination_signals.h"
#include "vantora_version.h"
#include "views/qt/panel_font.h"
#include "views/qt/panel_model.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

Q_IMPORT_QML_PLUGIN(VantoraPlugin)

namespace vantora {
namespace {

const QUrl kPopoverView(QStringLiteral("qrc:/Vantora/PopoverView.qml"));

bool hasGraphicalSession() {
    // QT_QPA_PLATFORM may name a platform that needs no session (offscreen, vnc).
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// Read at each check, so that an edited settings file counts without a restart; its problems
// were reported at launch.
std::optional<std::string> configuredUpdateFeed() {
    std::ostringstream problems;
    return readSettings(settingsFilePath(), problems).updateFeedURL;
}

} // namespace

int runTrayApplication(int argc, char** argv) {
    if (!hasGraphicalSession()) {
        std::fputs("vantora: no graphical session (DISPLAY and WAYLAND_DISPLAY are unset); try `vantora scan`.\n",
                   stderr);
        return 2;
    }
    // The panel is flat shapes and text: Qt Quick's software renderer draws the same pixels
    // without an OpenGL stack (a software GL driver alone holds some 80 MB), so before any window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    choosePreferredQtPlatform();
    // The panel brings its own colours and font, so the desktop's platform theme would style only
    // the menu and the update dialog; on GTK-based desktops (GNOME, XFCE) Qt's theme plugin for
    // them loads all of GTK, some 14 MB. A theme the user names in QT_QPA_PLATFORMTHEME still loads.
    QGuiApplication::setDesktopSettingsAware(false);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantora"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setDesktopFileName(QStringLiteral("vantora"));
    usePanelFont();
    TerminationSignals terminationSignals;

    QtMainQueue mainQueue;
    const Settings settings = readSettings(settingsFilePath(), std::cerr);
    PurgeHistoryChannel purgeHistory(mainQueue, settings);
    const std::shared_ptr<CacheManager> manager = CacheManager::createForCurrentUser(mainQueue);

    ShellEnvironment environment;
    environment.loadPanelContent = [&manager, &purgeHistory](PanelWindow& panel, std::function<void()> onQuit,
                                                             std::function<void()> onClose) {
        auto report = [&purgeHistory](std::uint64_t bytes, std::string_view action, const std::string& appName) {
            purgeHistory.reportPurge(bytes, action, appName);
        };
        auto* model = new PanelModel(manager, std::move(report), std::move(onQuit), &panel);
        QObject::connect(model, &PanelModel::closeRequested, &panel, std::move(onClose));
        panel.view().setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}});
        panel.view().setSource(kPopoverView);
    };
    environment.updateFeedAddress = configuredUpdateFeed;
    AppDelegate delegate(manager, std::move(environment));
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();

    const int status = QApplication::exec();
    // A running scan or clear stops at its next entry rather than hold up the exit, and the
    // manager posts nothing more to the main queue, which goes with this function.
    manager->shutDown();
    purgeHistory.waitBeforeExit();
    return status;
}

} // namespace vantora
