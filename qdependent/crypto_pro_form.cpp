/*
 * Collects the user's data and answers through UserEntered. Each user edit or check box change
 * re-examines the whole form; only when everything is filled in and the box is checked are the
 * fields copied to user_ and the button enabled. The button emits that copy, while closing the
 * window emits an empty User.
 */
#include "qdependent/crypto_pro_form.h"

#include <QCloseEvent>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "qdependent/ui_crypto_pro_form.h"

namespace Sorvane::QDependent {

namespace {

// True when the text holds something other than white space of the current locale.
bool IsExistLetter(std::string_view const& text) {
    // The cast matters: isspace is undefined for negative values, which non-ASCII bytes have where
    // char is signed. Empty text gives false.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}

// A field's text as the locale's bytes up to the first NUL, for the blank check.
std::string Local8Bit(QLineEdit const& edit) {
    return std::string(edit.text().toLocal8Bit().constData());
}

}  // namespace

CryptoProForm::CryptoProForm(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui_(std::make_unique<Ui::CryptoProForm>()) {
    ui_->setupUi(this);
    ui_->continueButton->setEnabled(false);

    connect(ui_->fullNameLineEdit, &QLineEdit::textEdited, this,
            &CryptoProForm::OnUserInteractionFinished);
    connect(ui_->emailLineEdit, &QLineEdit::textEdited, this,
            &CryptoProForm::OnUserInteractionFinished);
    connect(ui_->companyLineEdit, &QLineEdit::textEdited, this,
            &CryptoProForm::OnUserInteractionFinished);
    connect(ui_->licenseCheckBox, &QCheckBox::stateChanged, this,
            &CryptoProForm::OnUserInteractionFinished);
    connect(ui_->continueButton, &QPushButton::clicked, this,
            &CryptoProForm::OnContinueButtonClicked);
}

CryptoProForm::~CryptoProForm() = default;

void CryptoProForm::OnUserInteractionFinished() {
    for (QLineEdit const* edit :
         {ui_->fullNameLineEdit, ui_->emailLineEdit, ui_->companyLineEdit}) {
        if (!IsExistLetter(Local8Bit(*edit))) {
            ui_->continueButton->setEnabled(false);
            return;
        }
    }
    if (ui_->licenseCheckBox->checkState() != Qt::Checked) {
        ui_->continueButton->setEnabled(false);
        return;
    }
    // Stored as UTF-8, unlike the locale bytes used for the blank check. If a field is blanked
    // later, user_ keeps the older values, but the disabled button keeps them from being emitted.
    user_.name = ui_->fullNameLineEdit->text().toUtf8().toStdString();
    user_.email = ui_->emailLineEdit->text().toUtf8().toStdString();
    user_.company = ui_->companyLineEdit->text().toUtf8().toStdString();
    ui_->continueButton->setEnabled(true);
}

void CryptoProForm::OnContinueButtonClicked() {
    emit UserEntered(user_);
}

void CryptoProForm::closeEvent(QCloseEvent* event) {
    // The downloader's thread waits for an answer, so closing has to give one; without it that
    // wait would not end.
    emit UserEntered(User{});
    event->accept();
}

}  // namespace Sorvane::QDependent
