/*
 * Shows the outcome of an update check in a message box that doesn't block the caller. present()
 * replaces the box from an earlier call, fills a new one to suit the outcome and returns while it
 * is still open.
 */
#include "update_dialog.h"

#include "shell/update_url.h"

#include <QDesktopServices>
#include <QPushButton>

namespace vantora {

UpdateDialog::UpdateDialog(QString currentVersion) : currentVersion_(std::move(currentVersion)) {}

UpdateDialog::~UpdateDialog() {
    delete box_;
}

void UpdateDialog::present(const UpdateCheckResult& result) {
    delete box_;
    auto* box = new QMessageBox;
    box_ = box;
    // Closing frees the box, so box_ must read as null by then, or the deletes here and in the
    // destructor would free it twice.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Vantora"));
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You're up to date"));
        box->setInformativeText(QStringLiteral("Vantora %1 is the newest version available.").arg(currentVersion_));
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Outcome::newerVersion: {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Vantora %1 is available").arg(result.version));
        box->setInformativeText(QStringLiteral("You have version %1.").arg(currentVersion_));
        QPushButton* open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QMessageBox::Close);
        box->setDefaultButton(open);
        // Copied because `result` is only borrowed for this call, while the click comes after it
        // has returned.
        const QUrl page = result.downloadPage;
        QObject::connect(open, &QPushButton::clicked, box, [page] {
            // The feed was checked already; checked again because this hands the address to
            // whatever the desktop opens it with.
            if (isAllowedUpdateUrl(page)) QDesktopServices::openUrl(page);
        });
        break;
    }
    case UpdateCheckResult::Outcome::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Couldn't check for updates: %1").arg(result.reason));
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    // show() rather than exec(), so no nested event loop runs here. Raising and activating ask for
    // the box to come to the front, over windows of other applications.
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace vantora
