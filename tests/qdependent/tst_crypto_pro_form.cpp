/*
 * Drives CryptoProForm with simulated key presses and clicks, then checks the state of the
 * continue button and the User that the UserEntered signal carries. The form tests each build
 * their own CryptoProForm, reach its child widgets by object name through FieldsOf and, where the
 * result matters, record the signal with a QSignalSpy. The last test needs no form: it checks when
 * and on which thread Application::PostToMainThread runs what it is given. The Application made in
 * main must exist before a form is built.
 */
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

#include "qdependent/application.h"
#include "qdependent/crypto_pro_form.h"
#include "qdependent/service_settings.h"

using Sorvane::QDependent::Application;
using Sorvane::QDependent::CryptoProForm;
using User = CryptoProForm::User;
using namespace std::chrono_literals;

namespace {

// Borrowed pointers into a form's widget tree. The form owns the widgets, so a Fields value must
// not outlive the form it was taken from.
struct Fields {
    QLineEdit* name;
    QLineEdit* email;
    QLineEdit* company;
    QCheckBox* box;
    QPushButton* button;
};

// findChild searches the whole tree and gives null when no child has both the name and the type.
// Only widgetTree checks for null; the other tests use the pointers directly, so a renamed widget
// should be looked for there first.
Fields FieldsOf(CryptoProForm& form) {
    return {form.findChild<QLineEdit*>("fullNameLineEdit"),
            form.findChild<QLineEdit*>("emailLineEdit"),
            form.findChild<QLineEdit*>("companyLineEdit"),
            form.findChild<QCheckBox*>("licenseCheckBox"),
            form.findChild<QPushButton*>("continueButton")};
}

// The next widget that the Tab key reaches.
QWidget* NextTabStop(QWidget* widget) {
    // The focus chain is a ring, so the walk ends at the widget itself if nothing else takes Tab.
    // Only the focus policy is tested, not whether the widget is enabled, so a disabled button
    // still counts as a stop.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) {
        next = next->nextInFocusChain();
    }
    return next;
}

// The user of the last UserEntered signal the spy caught.
User LastUser(QSignalSpy const& spy) {
    // The spy must hold at least one signal, because last() may not be called on an empty list.
    return spy.last().at(0).value<User>();
}

}  // namespace

class TestCryptoProForm : public QObject {
    Q_OBJECT

private slots:
    // QSignalSpy keeps signal arguments as QVariants, which needs User known to the meta-type
    // system before the first spy is made.
    void initTestCase() { qRegisterMetaType<User>(); }

    void widgetTree() {
        CryptoProForm form;
        QCOMPARE(form.objectName(), QString("CryptoProForm"));
        // Equal current, minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(form.size(), QSize(674, 414));
        QCOMPARE(form.minimumSize(), QSize(674, 414));
        QCOMPARE(form.maximumSize(), QSize(674, 414));
        QCOMPARE(form.windowTitle(), QString("Загрузка КриптоПро CSP"));

        const Fields f = FieldsOf(form);
        // A failed QVERIFY leaves the test function, so the pointers are not dereferenced below
        // when one is null.
        QVERIFY(f.name && f.email && f.company && f.box && f.button);
        // The name doubles as the failure message, which then tells which label is missing.
        for (const char* label :
             {"descriptionLabel", "fullNameLabel", "emailLabel", "companyLabel", "licenseLabel"}) {
            QVERIFY2(form.findChild<QLabel*>(label), label);
        }
        QVERIFY(form.findChild<QFrame*>("cryptoProFormFrame"));
        QCOMPARE(f.box->parent(), form.findChild<QFrame*>("licenseFrame"));
        QVERIFY(!f.button->isEnabled());
        QCOMPARE(f.button->text(), QString("Продолжить"));
        QCOMPARE(f.button->size(), QSize(196, 40));
        QCOMPARE(f.name->maximumHeight(), 24);

        // The consent text links the licence at the address the build names.
        const QString consent = form.findChild<QLabel*>("licenseLabel")->text();
        // The no-break space keeps the one-letter word on the same line as the link. The address
        // is a string literal macro, joined to its neighbours at compile time.
        QVERIFY(consent.contains(
            QString::fromUtf8("<p>и\u00a0<a href=\"" SORVANE_CRYPTOPRO_LICENSE_URL "\">")));
        QVERIFY(QString(SORVANE_CRYPTOPRO_LICENSE_URL)
                    .endsWith("/sites/default/files/docs/law/Licence_agreement.pdf"));

        // The button is still disabled here, yet the last comparison holds because NextTabStop
        // looks at the focus policy alone.
        QCOMPARE(NextTabStop(f.name), static_cast<QWidget*>(f.email));
        QCOMPARE(NextTabStop(f.email), static_cast<QWidget*>(f.company));
        QCOMPARE(NextTabStop(f.company), static_cast<QWidget*>(f.box));
        QCOMPARE(NextTabStop(f.box), static_cast<QWidget*>(f.button));
    }

    // Queued delivery finds the signal's argument type by the spelled name.
    void userTypeName() {
        // indexOfSignal compares the signature as text and gives -1 on a mismatch, which turns
        // into an invalid QMetaMethod. Spelling the parameter type differently in the signal's
        // declaration therefore fails here.
        const QMetaObject& meta = CryptoProForm::staticMetaObject;
        const QMetaMethod signal = meta.method(
            meta.indexOfSignal("UserEntered(::Sorvane::QDependent::CryptoProForm::User)"));
        QVERIFY(signal.isValid());
        QCOMPARE(signal.parameterType(0), qMetaTypeId<User>());
        QCOMPARE(QByteArray(QMetaType::typeName(qMetaTypeId<User>())),
                 QByteArray("::Sorvane::QDependent::CryptoProForm::User"));
    }

    // The first four columns are the input and "enabled" is the expected button state. Fields of
    // blanks count as not filled, while a lone "@" is enough for the e-mail, so its format plays
    // no part.
    void continueEnabling_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("all filled, box checked") << "Ivan"
                                                 << "i@x.ru"
                                                 << "Org" << true << true;
        QTest::newRow("box not checked") << "Ivan"
                                         << "i@x.ru"
                                         << "Org" << false << false;
        QTest::newRow("name of blanks only") << "   "
                                             << "i@x.ru"
                                             << "Org" << true << false;
        QTest::newRow("empty e-mail") << "Ivan"
                                      << ""
                                      << "Org" << true << false;
        QTest::newRow("company of blanks only") << "Ivan"
                                                << "i@x.ru"
                                                << " " << true << false;
        QTest::newRow("one letter each") << "I"
                                         << "@"
                                         << "O" << true << true;
    }

    void continueEnabling() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, company);
        QFETCH(bool, check);
        QFETCH(bool, enabled);

        CryptoProForm form;
        form.show();
        const Fields f = FieldsOf(form);
        // Typing through key events makes the line edits report a user edit, which setText would
        // not do. An empty string sends no keys, so that row leaves its field untouched.
        QTest::keyClicks(f.name, name);
        QTest::keyClicks(f.email, email);
        QTest::keyClicks(f.company, company);
        if (check) {
            f.box->click();
        }
        QCOMPARE(f.button->isEnabled(), enabled);
    }

    // With the box checked first, each later change of text has to re-evaluate the button. The
    // company ends up as " O": the leading blank does no harm once a letter follows.
    void boxFirstThenTyping() {
        CryptoProForm form;
        form.show();
        const Fields f = FieldsOf(form);
        f.box->click();
        QVERIFY(!f.button->isEnabled());
        QTest::keyClicks(f.name, "Ivan");
        QTest::keyClicks(f.email, "i@x.ru");
        QVERIFY(!f.button->isEnabled());
        QTest::keyClicks(f.company, " ");
        QVERIFY(!f.button->isEnabled());
        QTest::keyClicks(f.company, "O");
        QVERIFY(f.button->isEnabled());
        // Emptying a field again disables the button.
        QTest::keyClick(f.email, Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A has selected the whole text, so a single Delete empties the field.
        QTest::keyClick(f.email, Qt::Key_Delete);
        QVERIFY(!f.button->isEnabled());
    }

    void uncheckAndRecheck() {
        CryptoProForm form;
        form.show();
        const Fields f = FieldsOf(form);
        // The spy records only what is emitted after its construction, so it has to exist before
        // the button is clicked.
        QSignalSpy spy(&form, &CryptoProForm::UserEntered);
        QTest::keyClicks(f.name, "Ivan");
        QTest::keyClicks(f.email, "i@x.ru");
        QTest::keyClicks(f.company, "Org");
        f.box->click();
        QVERIFY(f.button->isEnabled());
        f.box->click();
        QVERIFY(!f.button->isEnabled());
        f.box->click();
        QVERIFY(f.button->isEnabled());

        QTest::mouseClick(f.button, Qt::LeftButton);
        // Exactly one signal: the click must not also bring the empty User that closing the form
        // sends.
        QCOMPARE(spy.count(), 1);
        const User user = LastUser(spy);
        QCOMPARE(user.name, std::string("Ivan"));
        QCOMPARE(user.email, std::string("i@x.ru"));
        QCOMPARE(user.company, std::string("Org"));
    }

    // All fields are filled and the button is enabled before closing, so an empty User shows that
    // the typed texts are dropped, not that there was nothing to send.
    void closeGivesEmptyUser() {
        CryptoProForm form;
        form.show();
        const Fields f = FieldsOf(form);
        QSignalSpy spy(&form, &CryptoProForm::UserEntered);
        QTest::keyClicks(f.name, "Ivan");
        QTest::keyClicks(f.email, "i@x.ru");
        QTest::keyClicks(f.company, "Org");
        f.box->click();
        QVERIFY(f.button->isEnabled());

        // close() returns true only if the form accepts the close event.
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(spy.count(), 1);
        const User user = LastUser(spy);
        QVERIFY(user.name.empty() && user.email.empty() && user.company.empty());
    }

    // Blanks matter for enabling the button but are not trimmed from what the signal delivers.
    void textsDeliveredAsTyped() {
        CryptoProForm form;
        form.show();
        const Fields f = FieldsOf(form);
        QSignalSpy spy(&form, &CryptoProForm::UserEntered);
        QTest::keyClicks(f.name, "  Ivan Petrov  ");
        QTest::keyClicks(f.email, "not an address");
        // Text set by code is not validated until the user's next edit.
        f.company->setText(QString::fromUtf8("ООО Ромашка"));
        f.box->click();
        // The space is the user edit that triggers validation. End makes sure it goes after the
        // text, which is why the company expected below has a trailing blank.
        QTest::keyClick(f.company, Qt::Key_End);
        QTest::keyClick(f.company, Qt::Key_Space);
        QVERIFY(f.button->isEnabled());

        QTest::mouseClick(f.button, Qt::LeftButton);
        const User user = LastUser(spy);
        QCOMPARE(user.name, std::string("  Ivan Petrov  "));
        QCOMPARE(user.email, std::string("not an address"));
        QCOMPARE(user.company, std::string("ООО Ромашка "));
    }

    void postToMainThread() {
        QThread* const gui = QThread::currentThread();

        // On the GUI thread without delay: runs before the call returns.
        bool ran = false;
        Application::PostToMainThread([&ran] { ran = true; });
        QVERIFY(ran);

        // From a worker: returns at once, runs later on the GUI thread.
        std::atomic<bool> returned{false};
        std::atomic<bool> ranEarly{false};
        std::atomic<QThread*> ranOn{nullptr};
        // The inner callable runs after this thread has ended. Its references are to locals of the
        // test function, not of the thread, so they are still valid then.
        std::thread worker([&] {
            Application::PostToMainThread([&] {
                ranEarly = !returned.load();
                ranOn = QThread::currentThread();
            });
            returned = true;
        });
        // join() blocks the GUI thread without handling events, so the posted callable cannot have
        // run there yet. A value in ranOn at this point would mean that the worker ran it itself.
        worker.join();
        QVERIFY(ranOn.load() == nullptr);
        // QTRY_VERIFY keeps processing events while it waits, which lets the posted callable run.
        QTRY_VERIFY(ranOn.load() != nullptr);
        QCOMPARE(ranOn.load(), gui);
        QVERIFY(!ranEarly.load());

        // With a delay: posted by a timer of the calling thread.
        QElapsedTimer clock;
        clock.start();
        // -1 stands for "not run yet", since elapsed() gives zero or more.
        qint64 after = -1;
        Application::PostToMainThread([&] { after = clock.elapsed(); }, 200ms);
        QCOMPARE(after, qint64(-1));
        QTRY_VERIFY(after >= 0);
        // Ten milliseconds of slack, five percent of the delay, allow for a timer that fires
        // slightly early.
        QVERIFY2(after >= 190, qPrintable(QString::number(after)));
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv);
    TestCryptoProForm test;
    // qExec returns non-zero when a test fails, and that becomes the exit code of the process.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crypto_pro_form.moc"
