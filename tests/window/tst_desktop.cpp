// The window as a program of its desktop: the file given on the command line, files and
// pictures dropped on it, its icon, tooltips that leave the read-out visible, and clicks after
// a file dialog.
#include "WindowFixture.h"
#include "window/Prompts.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTimer>

using namespace kelvarin;

class TestDesktop : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // A name typed into the open dialog, its completion list still showing, and Enter: the file
    // opens, and the next click in the window reaches the control under the pointer.
    void clickAfterATypedFileNameReachesItsControl() {
        QTemporaryDir folder;
        sampleWaterFile().writeTo(folder.filePath("waterpro.dat"));
        sampleWaterFile().writeTo(folder.filePath("water-copy.dat"));
        WaterMap map;
        TForm1 form(map, std::make_unique<Prompts>()); // the real dialogs
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        Components ui(form);
        QFileDialog* dialog = form.open();
        dialog->setDirectory(folder.path());

        bool typed = false;
        bool listShown = false;
        // What the person does once the dialog has come up.
        QTimer person;
        person.setInterval(20);
        connect(&person, &QTimer::timeout, dialog, [&] {
            if (QApplication::activeModalWidget() != dialog) {
                return;
            }
            person.stop();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name && name->completer());
            name->clear();
            for (const QChar c : QStringLiteral("waterpro.dat")) {
                QTest::keyClick(dialog->windowHandle(), c.toLatin1());
            }
            // The completion list shows while typing once the folder has been read: until then,
            // the last letter is typed again.
            for (int i = 0; i < 100 && !name->completer()->popup()->isVisible(); ++i) {
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Backspace);
                QTest::keyClick(dialog->windowHandle(), 't');
                QTest::qWait(50);
            }
            typed = name->text() == QStringLiteral("waterpro.dat");
            listShown = name->completer()->popup()->isVisible();
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            if (dialog->isVisible()) {
                dialog->reject(); // never leave the test waiting on the dialog
            }
        });
        person.start();
        QTest::mouseClick(ui.Button2, Qt::LeftButton);
        QVERIFY(typed);
        QVERIFY(listShown);
        QVERIFY(map.MapLoaded);
        QCOMPARE(map.FileName, folder.filePath("waterpro.dat"));
        QVERIFY(!dialog->isVisible());

        // Clicked as the window system delivers it: to the window, where a popup still open
        // would take it.
        QSignalSpy clicked(ui.Button4, &QPushButton::clicked);
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                          ui.Button4->mapTo(&form, ui.Button4->rect().center()));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
