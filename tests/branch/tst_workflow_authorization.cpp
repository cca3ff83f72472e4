// The administrator's answer "cancel", through the real window: a process of its own, since
// the authorization lasts a process. After a cancelled request no privileged step of that
// configuration asks again; the next configuration the user starts does.
#include "tests/branch/workflow_main.h"

using namespace Sorvane;
using namespace Sorvane::Branch::Testing;
using Kit = Core::InstallKitType;

class WorkflowAuthorization : public QObject {
    Q_OBJECT

private slots:
    void authorizationCancelled() {
        const QString csp = QStringLiteral("КриптоПро CSP");
        const QString cades = QStringLiteral("КриптоПро ЭЦП Browser plug-in");
        const QString rtDrivers = QStringLiteral("Драйверы Рутокен");
        Mac mac;
        QVERIFY(mac.Ok());
        QVERIFY(mac.SetAnswers({QStringLiteral("cancel"), QStringLiteral("grant")}));
        auto window = OpenWindow();
        View view(window.get());
        view.SelectKit(Kit::kCryptoProRutoken);
        view.Click("startCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(
            view.InfoText(), QStringLiteral("Компьютер готов к настройке рабочего места"), 60000);
        view.Click("startConfigureButton");
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 120000);
        QCOMPARE(view.InfoText(), QStringLiteral("Не удалось настроить компьютер"));
        QCOMPARE(view.StepsDone(), 2);
        for (const QString& pkg : {csp, cades, rtDrivers})
            QCOMPARE(view.Row(pkg), QStringLiteral("Не удалось установить ") + pkg);
        QVERIFY(mac.Receipts().isEmpty());
        QVERIFY(!QFileInfo::exists(mac.Root() + QStringLiteral("/opt/cprocsp/sbin/cpconfig")));
        // Certificates need the same rights: the row fails, nothing reaches the keychain.
        QTRY_COMPARE_WITH_TIMEOUT(view.Row(QStringLiteral("Корневые сертификаты")),
                                  QStringLiteral("Не удалось установить Корневые сертификаты"),
                                  30000);
        QVERIFY(mac.KeychainNames().join('\n').indexOf(QStringLiteral("Sorvane")) < 0);

        // "Изменить", the same kit again: this configuration asks again, and is granted.
        view.ClickChangeKit();
        QTRY_VERIFY_WITH_TIMEOUT(view.KitChoiceShown(), 30000);
        view.SelectKit(Kit::kCryptoProRutoken);
        view.Click("startCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(
            view.InfoText(), QStringLiteral("Компьютер готов к настройке рабочего места"), 60000);
        view.Click("startConfigureButton");
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 120000);
        QCOMPARE(view.InfoText(), FinalText(Kit::kCryptoProRutoken));
        for (const QString& pkg : {csp, cades, rtDrivers})
            QVERIFY2(mac.Receipts().contains(ReceiptOf(pkg)), qPrintable(pkg));
        QVERIFY(mac.KeychainNames().join('\n').indexOf(QStringLiteral("Sorvane")) >= 0);
    }
};

SORVANE_WORKFLOW_TEST_MAIN(WorkflowAuthorization)
#include "tst_workflow_authorization.moc"
