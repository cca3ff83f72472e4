/*
 * Builds a fixed-size window that asks for a full name, an email and a company, with a licence
 * check box and a button to continue. The caller passes a bare widget to setupUi, which creates
 * the children, arranges them in nested layouts and sets the tab order, then has retranslateUi
 * fill in the texts and finally lets Qt connect slots by object name. Qt's parent chain under that
 * widget owns everything created here, so nothing is deleted by hand.
 */
#pragma once

// The user-data form's widgets, written in the shape of Qt's generated form code.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "qdependent/service_settings.h"

// The pointers have no initial values: they may be read only after setupUi, and they dangle once
// the form widget is destroyed.
class Ui_CryptoProForm {
public:
    QVBoxLayout* verticalLayout;
    QFrame* cryptoProFormFrame;
    QVBoxLayout* verticalLayout_2;
    QLabel* descriptionLabel;
    // Uses rows 1 to 4, with captions in column 0 and inputs in column 2.
    QGridLayout* gridLayout;
    QLabel* fullNameLabel;
    QLineEdit* fullNameLineEdit;
    QLabel* emailLabel;
    QLineEdit* emailLineEdit;
    QLabel* companyLabel;
    QLineEdit* companyLineEdit;
    // Groups the check box and its text so that they fill a single grid cell.
    QFrame* licenseFrame;
    QHBoxLayout* horizontalLayout_4;
    QCheckBox* licenseCheckBox;
    // Separate from the check box because QCheckBox shows plain text only, while a label can show
    // a link. By default a click on the link emits linkActivated and does not open a browser.
    QLabel* licenseLabel;
    QPushButton* continueButton;

    // Call it once, on a live widget that has no layout yet. A second call would create another
    // set of children and overwrite the pointers to the first.
    void setupUi(QWidget* CryptoProForm) {
        // A name the caller has already set is kept.
        if (CryptoProForm->objectName().isEmpty())
            CryptoProForm->setObjectName(QString::fromUtf8("CryptoProForm"));
        CryptoProForm->resize(674, 414);
        // Minimum and maximum are equal, so the user cannot resize the window.
        CryptoProForm->setMinimumSize(QSize(674, 414));
        CryptoProForm->setMaximumSize(QSize(674, 414));
        // A sheet without a selector also reaches the descendants, so the frames and fields turn
        // white too; the button's own sheet overrides it with blue.
        CryptoProForm->setStyleSheet(QString::fromUtf8("background: #FFFFFF;"));

        // Shared by the description and the three field captions; the licence text has its own
        // copy with a smaller font, so a change of colour must be made in both.
        const QString labelSheet = QString::fromUtf8(
            "/*font-family: 'Segoe UI';*/\n"
            "font-style: normal;\n"
            "font-weight: 400;\n"
            "font-size: 16px;\n"
            "line-height: 20px;\n"
            "letter-spacing: 0.02em;\n"
            "color: #020F1A;");
        const QString lineEditSheet = QString::fromUtf8(
            "QLineEdit {\n"
            "border-style: solid;\n"
            "border-width: 1px;\n"
            "border-radius: 4px;\n"
            "border-color: rgb(196, 196, 196);\n"
            "font-family: \\\"Segoe UI\\\";\n"
            "font-size: 14px;\n"
            "font-weight: 400;\n"
            "};");

        // Giving the widget to the constructor installs this as its layout; with the margins at 0
        // the frame reaches the window's edges.
        verticalLayout = new QVBoxLayout(CryptoProForm);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        cryptoProFormFrame = new QFrame(CryptoProForm);
        cryptoProFormFrame->setObjectName(QString::fromUtf8("cryptoProFormFrame"));
        verticalLayout_2 = new QVBoxLayout(cryptoProFormFrame);
        verticalLayout_2->setSpacing(28);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        // -1 leaves the left and right margins at the style's default; only top and bottom are
        // fixed.
        verticalLayout_2->setContentsMargins(-1, 24, -1, 24);
        descriptionLabel = new QLabel(cryptoProFormFrame);
        descriptionLabel->setObjectName(QString::fromUtf8("descriptionLabel"));
        descriptionLabel->setStyleSheet(labelSheet);

        verticalLayout_2->addWidget(descriptionLabel);

        // Has no parent until addLayout adopts it below, which is why each widget put in it is
        // given the frame as its parent explicitly.
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        gridLayout->setVerticalSpacing(16);
        fullNameLabel = new QLabel(cryptoProFormFrame);
        fullNameLabel->setObjectName(QString::fromUtf8("fullNameLabel"));
        fullNameLabel->setStyleSheet(labelSheet);

        gridLayout->addWidget(fullNameLabel, 1, 0, 1, 1);

        fullNameLineEdit = new QLineEdit(cryptoProFormFrame);
        fullNameLineEdit->setObjectName(QString::fromUtf8("fullNameLineEdit"));
        fullNameLineEdit->setMinimumSize(QSize(0, 24));
        // 16777215 is Qt's QWIDGETSIZE_MAX, that is, no limit: the field can grow in width while
        // its height stays at 24.
        fullNameLineEdit->setMaximumSize(QSize(16777215, 24));
        fullNameLineEdit->setStyleSheet(lineEditSheet);

        gridLayout->addWidget(fullNameLineEdit, 1, 2, 1, 1);

        emailLabel = new QLabel(cryptoProFormFrame);
        emailLabel->setObjectName(QString::fromUtf8("emailLabel"));
        emailLabel->setStyleSheet(labelSheet);

        gridLayout->addWidget(emailLabel, 2, 0, 1, 1);

        emailLineEdit = new QLineEdit(cryptoProFormFrame);
        emailLineEdit->setObjectName(QString::fromUtf8("emailLineEdit"));
        emailLineEdit->setMinimumSize(QSize(0, 24));
        emailLineEdit->setMaximumSize(QSize(16777215, 24));
        emailLineEdit->setStyleSheet(lineEditSheet);

        gridLayout->addWidget(emailLineEdit, 2, 2, 1, 1);

        companyLabel = new QLabel(cryptoProFormFrame);
        companyLabel->setObjectName(QString::fromUtf8("companyLabel"));
        companyLabel->setStyleSheet(labelSheet);

        gridLayout->addWidget(companyLabel, 3, 0, 1, 1);

        companyLineEdit = new QLineEdit(cryptoProFormFrame);
        companyLineEdit->setObjectName(QString::fromUtf8("companyLineEdit"));
        companyLineEdit->setMinimumSize(QSize(0, 24));
        companyLineEdit->setMaximumSize(QSize(16777215, 24));
        companyLineEdit->setStyleSheet(lineEditSheet);

        gridLayout->addWidget(companyLineEdit, 3, 2, 1, 1);

        licenseFrame = new QFrame(cryptoProFormFrame);
        licenseFrame->setObjectName(QString::fromUtf8("licenseFrame"));
        horizontalLayout_4 = new QHBoxLayout(licenseFrame);
        horizontalLayout_4->setSpacing(16);
        horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
        licenseCheckBox = new QCheckBox(licenseFrame);
        licenseCheckBox->setObjectName(QString::fromUtf8("licenseCheckBox"));

        // Top alignment keeps the box beside the first line of the text, which runs over several
        // lines.
        horizontalLayout_4->addWidget(licenseCheckBox, 0, Qt::AlignLeft | Qt::AlignTop);

        licenseLabel = new QLabel(licenseFrame);
        licenseLabel->setObjectName(QString::fromUtf8("licenseLabel"));
        licenseLabel->setStyleSheet(
            QString::fromUtf8("/*font-family: 'Segoe UI';*/\n"
                              "font-style: normal;\n"
                              "font-weight: 400;\n"
                              "font-size: 14px;\n"
                              "line-height: 20px;\n"
                              "letter-spacing: 0.02em;\n"
                              "color: #020F1A;\n"));

        horizontalLayout_4->addWidget(licenseLabel, 0, Qt::AlignTop);

        // Item 1 is the label: it takes the spare width, and the check box with stretch 0 keeps
        // its own.
        horizontalLayout_4->setStretch(1, 1);

        // Column 2 lines the licence row up with the input fields; column 0 stays empty here.
        gridLayout->addWidget(licenseFrame, 4, 2, 1, 1);

        verticalLayout_2->addLayout(gridLayout);

        continueButton = new QPushButton(cryptoProFormFrame);
        continueButton->setObjectName(QString::fromUtf8("continueButton"));
        continueButton->setMinimumSize(QSize(196, 40));
        continueButton->setMaximumSize(QSize(196, 40));
        continueButton->setCursor(QCursor(Qt::PointingHandCursor));
        continueButton->setStyleSheet(
            QString::fromUtf8("QPushButton {\n"
                              "background: #178FFF;\n"
                              "border-radius: 4px;\n"
                              "\n"
                              "/*font-family: 'Segoe UI Variable Static Text';*/\n"
                              "font-style: normal;\n"
                              "font-weight: 600;\n"
                              "font-size: 14px;\n"
                              "line-height: 20px;\n"
                              "text-align: center;\n"
                              "color: #FFFFFF;\n"
                              "}\n"
                              "\n"
                              "QPushButton:hover {\n"
                              "background-color: rgb(84, 170, 255);\n"
                              "border-style: inset;\n"
                              "}\n"
                              "\n"
                              "QPushButton:disabled {\n"
                              "background-color: grey;\n"
                              "}"));

        verticalLayout_2->addWidget(continueButton, 0, Qt::AlignHCenter);

        // Items are 0 description, 1 grid and 2 button, so spare height goes to the grid. It must
        // follow the additions, since an index that does not exist yet is ignored.
        verticalLayout_2->setStretch(1, 1);

        verticalLayout->addWidget(cryptoProFormFrame);

        // Each call puts its second widget right after its first, so the chain has to be built in
        // this order, from the name down to the button.
        QWidget::setTabOrder(fullNameLineEdit, emailLineEdit);
        QWidget::setTabOrder(emailLineEdit, companyLineEdit);
        QWidget::setTabOrder(companyLineEdit, licenseCheckBox);
        QWidget::setTabOrder(licenseCheckBox, continueButton);

        // Needs every label and the button to exist, as it sets their texts without a check.
        retranslateUi(CryptoProForm);

        // Matches slots named on_object_signal in the form's class with children by object name,
        // so it runs after all names are set. A slot on_continueButton_clicked would be connected
        // here; renaming the button would break that.
        QMetaObject::connectSlotsByName(CryptoProForm);
    }

    // Sets texts only, so it can be called again after a change of language. The context
    // "CryptoProForm" has to match the one in the translation files; where no translation is
    // found, the Russian source text is shown.
    void retranslateUi(QWidget* CryptoProForm) {
        CryptoProForm->setWindowTitle(
            QCoreApplication::translate("CryptoProForm", "Загрузка КриптоПро CSP", nullptr));
        descriptionLabel->setText(QCoreApplication::translate(
            "CryptoProForm",
            "<html><head/><body><p>Введите данные о себе, чтобы программа могла загрузить "
            "криптопровайдер</p><p>КриптопПро CSP с web-сайта ООО «КРИПТО-ПРО»</p></body></html>",
            nullptr));
        fullNameLabel->setText(QCoreApplication::translate(
            "CryptoProForm", "<html><head/><body><p>Фамилия Имя Отчество</p></body></html>",
            nullptr));
        emailLabel->setText(QCoreApplication::translate(
            "CryptoProForm", "<html><head/><body><p>Email</p></body></html>", nullptr));
        companyLabel->setText(QCoreApplication::translate(
            "CryptoProForm", "<html><head/><body><p>Организация</p></body></html>", nullptr));
        // Left empty because licenseLabel carries the wording.
        licenseCheckBox->setText(QString());
        // The address macro is joined to its neighbours at compile time, so it must be a string
        // literal. The no-break space keeps the one-letter word on the same line as the link.
        licenseLabel->setText(QCoreApplication::translate(
            "CryptoProForm",
            "<html><head/><body><p>Согласен на обработку персональных данных</p><p>и\u00a0<a "
            "href=\"" SORVANE_CRYPTOPRO_LICENSE_URL
            "\"><span style=\" text-decoration: underline; "
            "color:#094fd1;\">лицензионным соглашением</span></a> ООО "
            "«КРИПТО-ПРО»</p></body></html>",
            nullptr));
        continueButton->setText(
            QCoreApplication::translate("CryptoProForm", "Продолжить", nullptr));
    }
};

namespace Ui {
// Adds nothing to its base; it gives the form the Ui:: name that Qt code customarily
// forward-declares.
class CryptoProForm : public Ui_CryptoProForm {};
}  // namespace Ui
