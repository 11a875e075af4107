// The server role's client table and lbTCPClient, driven by real loopback clients.
#include "controls/Assign.h"
#include "datapath/Bridge.h"
#include "net/ClientTable.h"
#include "net/ListedClients.h"
#include "net/ServerClients.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "support/core/SocketOptions.h"
#include "ui/unitMain.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QEventLoop>
#include <QHostInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

// A name service as slow as a real one can be, when a test asks for it: this
// executable's getnameinfo is the one Qt's reverse lookups call. (On Windows Qt calls
// the one in its Winsock DLL, which no definition here can stand in for.)
static std::atomic<int> slowLookupMs{0};

extern "C" int getnameinfo(const struct sockaddr *__restrict sa, socklen_t salen,
                           char *__restrict host, socklen_t hostlen, char *__restrict serv,
                           socklen_t servlen, int flags)
{
    using Real =
        int (*)(const struct sockaddr *, socklen_t, char *, socklen_t, char *, socklen_t, int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getnameinfo"));
    if (const int ms = slowLookupMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return real(sa, salen, host, hostlen, serv, servlen, flags);
}
#endif

namespace {
using Client = std::unique_ptr<QTcpSocket>;

// Binds the window in the server role on a TCP port picked beforehand, as typed by hand.
bool serve(WindowRig &s)
{
    s.setRole(true);
    const quint16 port = s.freeTcpPort();
    return port != 0 && s.bind(QStringLiteral("127.0.0.1"), port);
}

bool closedByServer(QTcpSocket &client)
{
    return QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; });
}

// Lets every socket event that is already under way be handled: a probe client
// that comes and goes after them is handled after them.
bool settle(WindowRig &s)
{
    const int before = s.c.lbTCPClient->count();
    Client probe = s.connectClient();
    if (!probe)
        return false;
    probe->disconnectFromHost();
    return QTest::qWaitFor([&] { return s.c.lbTCPClient->count() == before; });
}
} // namespace

class TestClientTable : public QObject {
    Q_OBJECT
private slots:
    void clientsTakeRecordsAndFreedOnesAreReused();
    void fiftyOneFitAndTheNextIsClosed();
    void failingClientLeavesOnlyItsEntry_data();
    void failingClientLeavesOnlyItsEntry();
    void disconnectSelectedClient();
    void disconnectAllClients();
    void userSelectionReachesTheBridge_data();
    void userSelectionReachesTheBridge();
    void popupEnablesItemsByListContent();
    void unbindClosesAndForgetsClients();
    void roleSwitchEmptiesListAndTable_data();
    void roleSwitchEmptiesListAndTable();
    void windowGoneBeforeTheHostNameArrives();
};

void TestClientTable::clientsTakeRecordsAndFreedOnesAreReused()
{
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    QVERIFY(s.bound());
    Client a = s.connectClient(), b = s.connectClient(), c = s.connectClient();
    QVERIFY(a && b && c);

    QCOMPARE(s.recordOf(*a), 0);
    QCOMPARE(s.recordOf(*b), 1);
    QCOMPARE(s.recordOf(*c), 2);
    QCOMPARE(s.table().highWater(), 2);
    QCOMPARE(s.entries(), (QStringList{s.entryOf(*a), s.entryOf(*b), s.entryOf(*c)}));
    for (int i = 0; i <= 2; ++i) {
        const ClientRecord &r = s.table().record(i);
        // The entry text is the socket descriptor and the dotted peer address.
        QCOMPARE(r.entryText(),
                 QStringLiteral("(%1)127.0.0.1").arg(r.connection->socketDescriptor()));
        QCOMPARE(r.connection->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    }

    // The host name arrives later, from a reverse lookup.
    QString expectedName = QHostInfo::fromName(QStringLiteral("127.0.0.1")).hostName();
    if (expectedName == QLatin1String("127.0.0.1"))
        expectedName.clear();
    QTRY_COMPARE(s.table().record(0).hostName, expectedName);

    const QString entryB = s.entryOf(*b);
    b->disconnectFromHost();
    QTRY_COMPARE(s.entries(), (QStringList{s.entryOf(*a), s.entryOf(*c)}));
    QVERIFY(!s.table().record(1).inUse);
    QCOMPARE(s.table().record(1).handle, 0);
    QCOMPARE(s.table().highWater(), 2);
    QCOMPARE(s.table().find(entryB), -1);

    Client d = s.connectClient();
    QVERIFY(d);
    QCOMPARE(s.recordOf(*d), 1);
    QCOMPARE(s.entries(), (QStringList{s.entryOf(*a), s.entryOf(*c), s.entryOf(*d)}));
    QCOMPARE(s.table().highWater(), 2);

    // What the send engine uses: find by entry text, walk in record order.
    QCOMPARE(s.table().find(s.entryOf(*c)), 2);
    QCOMPARE(s.table().find(s.entryOf(*d)), 1);
    QList<quint16> walked;
    s.table().forEachConnected([&](const ClientRecord &r) {
        walked << r.connection->peerPort();
        return true;
    });
    QCOMPARE(walked, (QList<quint16>{a->localPort(), d->localPort(), c->localPort()}));

    // After everybody has gone the high-water index stays; the next client takes record 0.
    for (QTcpSocket *gone : {a.get(), c.get(), d.get()})
        gone->disconnectFromHost();
    QTRY_COMPARE(s.c.lbTCPClient->count(), 0);
    QCOMPARE(s.table().highWater(), 2);
    Client e = s.connectClient();
    QVERIFY(e);
    QCOMPARE(s.recordOf(*e), 0);
    QCOMPARE(s.entries(), QStringList{s.entryOf(*e)});
    QVERIFY(s.alerts.messages.isEmpty());
}

void TestClientTable::fiftyOneFitAndTheNextIsClosed()
{
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    std::vector<Client> clients;
    for (int i = 0; i < ClientTable::kRecords; ++i) {
        clients.push_back(s.connectClient());
        QVERIFY2(clients.back(), qPrintable(QStringLiteral("client %1").arg(i)));
    }
    QCOMPARE(s.c.lbTCPClient->count(), 51);
    const QStringList listed = s.entries();
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), 51);
    QCOMPARE(s.table().highWater(), 50);
    for (int i = 0; i < ClientTable::kRecords; ++i)
        QCOMPARE(s.recordOf(*clients[i]), i);

    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, s.tcpServer()->serverPort());
    QVERIFY(extra.waitForConnected(5000));
    QVERIFY(closedByServer(extra));
    QCOMPARE(s.c.lbTCPClient->count(), 51);
    QCOMPARE(s.table().highWater(), 50);
    for (const Client &client : clients)
        QCOMPARE(client->state(), QAbstractSocket::ConnectedState);

    // One leaves; the table takes the next client into the freed record.
    clients[17]->disconnectFromHost();
    QTRY_COMPARE(s.c.lbTCPClient->count(), 50);
    Client next = s.connectClient();
    QVERIFY(next);
    QCOMPARE(s.recordOf(*next), 17);
    QCOMPARE(s.table().highWater(), 50);
}

void TestClientTable::failingClientLeavesOnlyItsEntry_data()
{
    QTest::addColumn<bool>("reset"); // true: the peer resets; false: an error is reported
    QTest::newRow("connection reset by the client") << true;
    QTest::newRow("socket error on the connection") << false;
}

void TestClientTable::failingClientLeavesOnlyItsEntry()
{
    QFETCH(bool, reset);
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    Client a = s.connectClient(), b = s.connectClient(), c = s.connectClient();
    QVERIFY(a && b && c);
    b->disconnectFromHost();
    QTRY_COMPARE(s.c.lbTCPClient->count(), 2);
    Client d = s.connectClient(); // list A, C, D; D in record 1
    QVERIFY(d);
    const QString entryA = s.entryOf(*a), entryC = s.entryOf(*c);
    QTcpSocket *accepted = s.table().record(s.recordOf(*d)).connection;

    if (reset) {
        QVERIFY(SocketOptions::resetOnClose(d->socketDescriptor()));
        d->abort();
    } else {
        emit accepted->errorOccurred(QAbstractSocket::NetworkError);
        QCOMPARE(s.entries(), (QStringList{entryA, entryC})); // forgotten at once
        QVERIFY(closedByServer(*d));                          // and closed
    }

    QTRY_COMPARE(s.entries(), (QStringList{entryA, entryC}));
    QVERIFY(!s.table().record(1).inUse);
    QCOMPARE(s.table().record(1).handle, 0);
    QVERIFY(settle(s));
    QCOMPARE(s.entries(), (QStringList{entryA, entryC}));
    QCOMPARE(a->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(c->state(), QAbstractSocket::ConnectedState);
    QVERIFY(s.alerts.messages.isEmpty());
    QVERIFY(s.bound());
}

void TestClientTable::disconnectSelectedClient()
{
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    Client a = s.connectClient(), c = s.connectClient(), d = s.connectClient();
    QVERIFY(a && c && d);
    const QString entryA = s.entryOf(*a), entryC = s.entryOf(*c), entryD = s.entryOf(*d);

    // Without a selection nothing happens.
    s.c.lbTCPClient->clearSelection();
    s.c.miSelectConnect->trigger();
    QCOMPARE(s.entries(), (QStringList{entryA, entryC, entryD}));

    s.select(entryC);
    s.c.miSelectConnect->trigger();

    QCOMPARE(s.entries(), (QStringList{entryA, entryD}));
    QCOMPARE(s.table().find(entryC), -1);
    QVERIFY(!s.table().record(1).inUse);
    QVERIFY(closedByServer(*c));
    QVERIFY(settle(s));
    QCOMPARE(s.entries(), (QStringList{entryA, entryD}));
    QCOMPARE(a->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(d->state(), QAbstractSocket::ConnectedState);

    // The remaining clients are still served: their data reaches the read hook.
    QSignalSpy read(&s.w->serverClients(), &ServerClients::clientRead);
    d->write("hello");
    QVERIFY(read.wait(5000));
    QCOMPARE(read.first().first().value<QTcpSocket *>(),
             s.table().record(s.recordOf(*d)).connection);
}

void TestClientTable::userSelectionReachesTheBridge_data()
{
    QTest::addColumn<QString>("way");
    for (const char *way : {"mouse", "key", "accessibility action"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

// The list is the bridge's; what the user selects in lbTCPClient, however, is what the
// bridge forwards to and disconnects.
void TestClientTable::userSelectionReachesTheBridge()
{
    QFETCH(QString, way);
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    Client a = s.connectClient(), b = s.connectClient();
    QVERIFY(a && b);
    const QString entryB = s.entryOf(*b);
    QListWidget *list = s.c.lbTCPClient;
    const ListedClients &listed = s.w->bridge().clientList();
    QCOMPARE(listed.selected(), QString());

    if (way == "mouse") {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
    } else if (way == "key") {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
    } else {
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(list)->child(1);
        QVERIFY(row && row->actionInterface());
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }
    QTRY_COMPARE(listed.selected(), entryB);
    QCOMPARE(list->selectedItems().size(), 1);

    // Unselected by the user: the bridge has none either.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(list->selectedItems().size(), 0);
    QCOMPARE(listed.selected(), QString());
}

void TestClientTable::disconnectAllClients()
{
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    Client a = s.connectClient(), b = s.connectClient(), c = s.connectClient();
    QVERIFY(a && b && c);
    b->disconnectFromHost();
    QTRY_COMPARE(s.c.lbTCPClient->count(), 2);

    s.c.miDisconnect->trigger();

    QCOMPARE(s.c.lbTCPClient->count(), 0);
    QCOMPARE(s.table().highWater(), 0);
    for (int i = 0; i < ClientTable::kRecords; ++i) {
        QVERIFY(!s.table().record(i).inUse);
        QCOMPARE(s.table().record(i).handle, 0);
    }
    QVERIFY(closedByServer(*a));
    QVERIFY(closedByServer(*c));

    Client next = s.connectClient();
    QVERIFY(next);
    QCOMPARE(s.recordOf(*next), 0);
    QCOMPARE(s.entries(), QStringList{s.entryOf(*next)});
    QCOMPARE(s.table().highWater(), 0);
}

void TestClientTable::popupEnablesItemsByListContent()
{
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    auto popup = [&] {
        emit s.c.lbTCPClient->customContextMenuRequested(QPoint(4, 4));
        s.c.pmClearConnect->hide();
    };

    popup();
    QVERIFY(!s.c.miDisconnect->isEnabled());
    QVERIFY(!s.c.miSelectConnect->isEnabled());

    Client a = s.connectClient();
    QVERIFY(a);
    s.c.lbTCPClient->clearSelection();
    popup();
    QVERIFY(s.c.miDisconnect->isEnabled());
    QVERIFY(s.c.miSelectConnect->isEnabled()); // whether an entry is selected plays no part
    s.c.miSelectConnect->trigger();
    QCOMPARE(s.c.lbTCPClient->count(), 1);

    a->disconnectFromHost();
    QTRY_COMPARE(s.c.lbTCPClient->count(), 0);
    popup();
    QVERIFY(!s.c.miDisconnect->isEnabled());
}

void TestClientTable::unbindClosesAndForgetsClients()
{
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    Client a = s.connectClient(), b = s.connectClient();
    QVERIFY(a && b);

    s.clickActivate();

    QVERIFY(!s.bound());
    QCOMPARE(s.c.lbTCPClient->count(), 0);
    QCOMPARE(s.table().highWater(), 0);
    QVERIFY(!s.table().record(0).inUse && !s.table().record(1).inUse);
    QVERIFY(closedByServer(*a));
    QVERIFY(closedByServer(*b));

    // Bound again, the table starts afresh.
    s.clickActivate();
    QVERIFY(s.bound());
    Client c = s.connectClient();
    QVERIFY(c);
    QCOMPARE(s.recordOf(*c), 0);
    QCOMPARE(s.c.lbTCPClient->count(), 1);
}

void TestClientTable::roleSwitchEmptiesListAndTable_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("to client") << false;
    QTest::newRow("to server") << true;
}

void TestClientTable::roleSwitchEmptiesListAndTable()
{
    QFETCH(bool, toServer);
    WindowRig f;
    f.setRole(!toServer);
    // Left-overs that the switch must not keep.
    ClientTable &table = f.w->clients();
    f.c.lbTCPClient->addItem(QStringLiteral("(77)10.0.0.7"));
    table.setHighWater(3);
    table.record(3).handle = 77;
    table.record(3).address = QStringLiteral("10.0.0.7");
    table.record(3).inUse = true;

    (toServer ? f.c.rbServer : f.c.rbClient)->click();

    QCOMPARE(f.c.lbTCPClient->count(), 0);
    QCOMPARE(table.highWater(), 0);
    QVERIFY(!table.record(3).inUse);
    QCOMPARE(table.record(3).handle, 0);
    QCOMPARE(table.find(QStringLiteral("(77)10.0.0.7")), -1);
}

// A client's reverse lookup that ends after the window has gone must neither call into
// the gone window nor leave anything behind (a leak fails the sanitizer suite).
void TestClientTable::windowGoneBeforeTheHostNameArrives()
{
#ifndef Q_OS_UNIX
    QSKIP("The name service can be slowed down only where this test can replace getnameinfo");
#else
    slowLookupMs = 300;
    const auto fast = qScopeGuard([] { slowLookupMs = 0; });
    WindowRig s;
    QVERIFY2(serve(s), s.failure());
    QTcpSocket client;
    QEventLoop listed;
    connect(s.c.lbTCPClient->model(), &QAbstractItemModel::rowsInserted, &listed,
            &QEventLoop::quit);
    QTimer::singleShot(5000, &listed, &QEventLoop::quit);
    client.connectToHost(QHostAddress::LocalHost, s.tcpServer()->serverPort());
    listed.exec();
    QCOMPARE(s.c.lbTCPClient->count(), 1);
    s.w.reset(); // at once, while the lookup is under way
    QVERIFY(closedByServer(client));
    QTest::qWait(600); // the lookup ends and finds nobody to tell
#endif
}

LARKSPAN_WIDGET_TEST_MAIN(TestClientTable)
#include "tst_clienttable.moc"
