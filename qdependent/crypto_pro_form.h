#pragma once

#include <QMetaType>
#include <QWidget>

#include <memory>
#include <string>

class QCloseEvent;

namespace Ui {
class CryptoProForm;
}

namespace Sorvane::QDependent {

// Asks for the user's full name, organisation and e-mail address and the consent to the
// processing of personal data before the crypto-provider's distribution is requested.
class CryptoProForm : public QWidget {
    Q_OBJECT

public:
    // The answer; all three fields empty when the user gave none.
    struct User {
        std::string name;
        std::string company;
        std::string email;
    };

    explicit CryptoProForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CryptoProForm() override;

signals:
    // Spelled in full: queued delivery finds the argument type by this name.
    void UserEntered(::Sorvane::QDependent::CryptoProForm::User user);

private slots:
    void OnUserInteractionFinished();
    void OnContinueButtonClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::CryptoProForm> ui_;
    User user_;
};

}  // namespace Sorvane::QDependent

Q_DECLARE_METATYPE(::Sorvane::QDependent::CryptoProForm::User)
