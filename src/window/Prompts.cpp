/*
 * Each method runs a window-built dialog, message box or menu modally through exec(). It then
 * reduces the outcome to a plain value. Tests can override any of them.
 */
#include "window/Prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>

namespace kelvarin {

std::optional<QString> Prompts::runFileDialog(QFileDialog& dialog) {
    // An accepted dialog with no selected file still counts as nothing chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

QMessageBox::StandardButton Prompts::runMessageBox(QMessageBox& box) {
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // A box closed without any button being clicked reports NoButton.
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

bool Prompts::runDialog(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> Prompts::runInputDialog(QInputDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

void Prompts::runPopupMenu(QMenu& menu, const QPoint& screenPos) {
    menu.exec(screenPos);
}

} // namespace kelvarin
