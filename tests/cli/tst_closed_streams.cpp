// Both programs started with some of their standard streams closed: before anything else each
// puts /dev/null on descriptors 0, 1 and 2, so no file it opens later can take one of those
// numbers and receive what was meant for a stream.
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <unistd.h>

class TestClosedStreams : public QObject {
    Q_OBJECT

private slots:
    void streamsReopenedOnDevNull_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<int>>("closed");
        // The editor waits in its event loop; the tool waits for standard input, which stays
        // open for that.
        QTest::newRow("editor, all three closed")
            << KELVARIN_EDITOR_PATH << QStringList{} << QList<int>{0, 1, 2};
        QTest::newRow("editor, output closed")
            << KELVARIN_EDITOR_PATH << QStringList{} << QList<int>{1};
        QTest::newRow("tool, output and error closed")
            << KELVARIN_CLI_PATH << QStringList{"info", "-"} << QList<int>{1, 2};
        QTest::newRow("tool, error closed")
            << KELVARIN_CLI_PATH << QStringList{"info", "-"} << QList<int>{2};
    }
    void streamsReopenedOnDevNull() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QList<int>, closed);
        QProcess p;
        p.setChildProcessModifier([closed] {
            for (int fd : closed) {
                close(fd);
            }
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(environment);
        p.start(program, args);
        QVERIFY(p.waitForStarted());
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(p.processId());
        // While the program starts, the loader briefly opens its libraries on the lowest free
        // numbers; once it runs, each closed one is on /dev/null for good.
        for (int fd : closed) {
            const QString link = fds + QString::number(fd);
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(link).symLinkTarget(), QString("/dev/null"), 20000);
        }
        p.kill();
        p.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestClosedStreams)
#include "tst_closed_streams.moc"
