/*
 * Builds the screen's widgets in code and keeps a public pointer to each, for the owner to fill,
 * show and hide. setupUi creates the tree from the outside in: a content column of header, body
 * and button row, with the body split into a wide left column and a narrow right one. Parents and
 * layouts own what is created, so the form itself deletes nothing. setupUi has to run before a
 * pointer is used or retranslateUi is called, since the pointers have no value until then.
 */
#pragma once

// The workflow screen's form: its fixed widget tree of containers, texts and action buttons.
// The screen puts its own widgets into the containers and shows and hides the parts.
#include <QtCore/QVariant>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Puts the class into Qt's namespace when Qt is built with one and expands to nothing otherwise. A
// forward declaration of the form elsewhere needs the same wrapping.
QT_BEGIN_NAMESPACE

class Ui_CheckPCScreen {
public:
    // The pointers have no initialisers and are set in setupUi. They don't own their objects and
    // dangle once the widget given to setupUi is destroyed.
    QVBoxLayout* verticalLayout;
    QFrame* contentFrame;
    QVBoxLayout* verticalLayout_2;
    QFrame* headerFrame;
    QVBoxLayout* verticalLayout_3;
    QLabel* headerTitleLabel;
    QLabel* headerDescriptionLabel;
    QFrame* bodyFrame;
    QHBoxLayout* horizontalLayout_2;
    QFrame* bodyWidgetFrame;
    QVBoxLayout* bodyWidgetFrameLayout;
    QFrame* installKitSelectionFrame;
    QVBoxLayout* installKitSelectionFrameLayout;
    QFrame* browserSelectionFrame;
    QVBoxLayout* browserSelectionFrameLayout;
    QFrame* pkgStatusFrame;
    QVBoxLayout* pkgStatusWidgetLayout;
    QFrame* messagePopupFrame;
    QVBoxLayout* messagePopupFrameLayout;
    QFrame* rightFrame;
    QVBoxLayout* rightFrameLayout;
    QFrame* miniInstallKitFrame;
    QVBoxLayout* miniInstallKitFrameLayout;
    QFrame* bottomFrame;
    QVBoxLayout* verticalLayout_5;
    QFrame* bottomButtonsFrame;
    QHBoxLayout* horizontalLayout;
    // Not a QObject, so it has no parent or object name; the layout it is added to owns it.
    QSpacerItem* horizontalSpacer;
    QPushButton* checkSign;
    QPushButton* continueConfigureButton;
    QPushButton* stopConfigureButton;
    QPushButton* restartCheckingButton;
    QPushButton* finishConfigureButton;
    QPushButton* startConfigureButton;
    QPushButton* startCheckingButton;

    // Meant for one call per widget: a second would create another whole set of children, while Qt
    // keeps the first layout and refuses to install a new one on the same widget.
    void setupUi(QWidget* CheckPCScreen) {
        // A name the caller has already given is kept, so style sheets or lookups relying on it go
        // on working.
        if (CheckPCScreen->objectName().isEmpty()) {
            CheckPCScreen->setObjectName(QString::fromUtf8("CheckPCScreen"));
        }
        // A starting size only; a layout or window that holds the screen may change it.
        CheckPCScreen->resize(1448, 610);
        verticalLayout = new QVBoxLayout(CheckPCScreen);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        contentFrame = NewFrame(CheckPCScreen, "contentFrame");
        // Constructing a layout with a widget installs it there, so no setLayout call is needed.
        // The spacing set next is the 10 pixel gap between header, body and button row.
        verticalLayout_2 = new QVBoxLayout(contentFrame);
        verticalLayout_2->setSpacing(10);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        headerFrame = NewFrame(contentFrame, "headerFrame");
        // Maximum makes the size hint the upper limit, so the header doesn't grow beyond what its
        // two labels ask for.
        SetPolicy(headerFrame, QSizePolicy::Maximum, QSizePolicy::Maximum);
        verticalLayout_3 = new QVBoxLayout(headerFrame);
        verticalLayout_3->setSpacing(16);
        verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        headerTitleLabel = new QLabel(headerFrame);
        headerTitleLabel->setObjectName(QString::fromUtf8("headerTitleLabel"));
        // Bare declarations without a selector apply to the label itself; colour and size come
        // from here and not from the HTML set in retranslateUi.
        headerTitleLabel->setStyleSheet(
            QString::fromUtf8("font-size: 20px;\nfont-weight: 500;\n\ncolor: #072D57"));
        verticalLayout_3->addWidget(headerTitleLabel);
        headerDescriptionLabel = new QLabel(headerFrame);
        headerDescriptionLabel->setObjectName(QString::fromUtf8("headerDescriptionLabel"));
        headerDescriptionLabel->setStyleSheet(
            QString::fromUtf8("font-size: 14px;\nfont-weight: 400;\n\ncolor: #557192"));
        verticalLayout_3->addWidget(headerDescriptionLabel);
        verticalLayout_2->addWidget(headerFrame);

        bodyFrame = NewFrame(contentFrame, "bodyFrame");
        // The two columns touch, as margins and spacing are zero: 523 for the left and 220 for the
        // right, 743 pixels at most.
        horizontalLayout_2 = new QHBoxLayout(bodyFrame);
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        bodyWidgetFrame = NewFrame(bodyFrame, "bodyWidgetFrame");
        SetPolicy(bodyWidgetFrame, QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Equal minimum and maximum widths fix the column at 523 pixels, whatever the Expanding
        // policy says. 16777215 is Qt's largest widget size and means no upper limit, so only the
        // height can grow, from 338 up.
        bodyWidgetFrame->setMinimumSize(QSize(523, 338));
        bodyWidgetFrame->setMaximumSize(QSize(523, 16777215));
        // The frame accepts keyboard focus by Tab and by click, which a plain frame doesn't.
        bodyWidgetFrame->setFocusPolicy(Qt::StrongFocus);
        // The selector limits the rule to this frame; without it the border setting would also
        // reach the child widgets. It matches by object name, so renaming the frame means changing
        // this string too.
        bodyWidgetFrame->setStyleSheet(
            QString::fromUtf8("QFrame#bodyWidgetFrame { border: none;}"));
        // Overrides the shape and shadow that NewFrame has just set.
        bodyWidgetFrame->setFrameShape(QFrame::StyledPanel);
        bodyWidgetFrame->setFrameShadow(QFrame::Sunken);
        // The four containers below are stacked here in the order they are added. A hidden one
        // takes no room, so those after it move up.
        bodyWidgetFrameLayout = new QVBoxLayout(bodyWidgetFrame);
        bodyWidgetFrameLayout->setSpacing(0);
        bodyWidgetFrameLayout->setObjectName(QString::fromUtf8("bodyWidgetFrameLayout"));
        bodyWidgetFrameLayout->setContentsMargins(0, 0, 0, 0);

        installKitSelectionFrame = NewFrame(bodyWidgetFrame, "installKitSelectionFrame");
        SetPolicy(installKitSelectionFrame, QSizePolicy::Preferred, QSizePolicy::Minimum);
        // As wide as the column, and at least 145 high; contents that need more can make it
        // taller.
        installKitSelectionFrame->setMinimumSize(QSize(523, 145));
        installKitSelectionFrame->setMaximumSize(QSize(16777215, 16777215));
        installKitSelectionFrame->setStyleSheet(QString::fromUtf8(""));
        installKitSelectionFrameLayout = new QVBoxLayout(installKitSelectionFrame);
        installKitSelectionFrameLayout->setSpacing(0);
        installKitSelectionFrameLayout->setObjectName(
            QString::fromUtf8("installKitSelectionFrameLayout"));
        installKitSelectionFrameLayout->setContentsMargins(0, 0, 0, 0);
        // With an alignment given, a layout keeps the widget within its size hint instead of
        // stretching it over the whole cell.
        bodyWidgetFrameLayout->addWidget(installKitSelectionFrame, 0,
                                         Qt::AlignLeft | Qt::AlignVCenter);

        browserSelectionFrame = NewFrame(bodyWidgetFrame, "browserSelectionFrame");
        SetPolicy(browserSelectionFrame, QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Both dimensions are fixed here. The top margin of 15 set below comes out of the 135,
        // which leaves 120 pixels of height for the contents.
        browserSelectionFrame->setMinimumSize(QSize(523, 135));
        browserSelectionFrame->setMaximumSize(QSize(523, 135));
        browserSelectionFrame->setStyleSheet(QString::fromUtf8(""));
        browserSelectionFrameLayout = new QVBoxLayout(browserSelectionFrame);
        browserSelectionFrameLayout->setSpacing(0);
        browserSelectionFrameLayout->setObjectName(
            QString::fromUtf8("browserSelectionFrameLayout"));
        browserSelectionFrameLayout->setContentsMargins(0, 15, 0, 0);
        bodyWidgetFrameLayout->addWidget(browserSelectionFrame, 0, Qt::AlignLeft | Qt::AlignTop);

        pkgStatusFrame = NewFrame(bodyWidgetFrame, "pkgStatusFrame");
        SetPolicy(pkgStatusFrame, QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Only the width has a lower limit; the height follows from the rows put into the layout.
        pkgStatusFrame->setMinimumSize(QSize(255, 0));
        pkgStatusWidgetLayout = new QVBoxLayout(pkgStatusFrame);
        pkgStatusWidgetLayout->setSpacing(0);
        pkgStatusWidgetLayout->setObjectName(QString::fromUtf8("pkgStatusWidgetLayout"));
        pkgStatusWidgetLayout->setContentsMargins(0, 0, 0, 0);
        bodyWidgetFrameLayout->addWidget(pkgStatusFrame, 0, Qt::AlignLeft | Qt::AlignTop);

        messagePopupFrame = NewFrame(bodyWidgetFrame, "messagePopupFrame");
        SetPolicy(messagePopupFrame, QSizePolicy::Preferred, QSizePolicy::Minimum);
        messagePopupFrameLayout = new QVBoxLayout(messagePopupFrame);
        messagePopupFrameLayout->setSpacing(10);
        messagePopupFrameLayout->setObjectName(QString::fromUtf8("messagePopupFrameLayout"));
        // The top margin keeps the contents 10 pixels off the block above, and is hidden along
        // with the frame.
        messagePopupFrameLayout->setContentsMargins(0, 10, 0, 0);
        bodyWidgetFrameLayout->addWidget(messagePopupFrame, 0, Qt::AlignHCenter | Qt::AlignTop);

        horizontalLayout_2->addWidget(bodyWidgetFrame);

        rightFrame = NewFrame(bodyFrame, "rightFrame");
        // The width is fixed at 220 in the same way as the left column's, while the height may
        // grow from 150.
        rightFrame->setMinimumSize(QSize(220, 150));
        rightFrame->setMaximumSize(QSize(220, 16777215));
        rightFrame->setStyleSheet(QString::fromUtf8(""));
        rightFrameLayout = new QVBoxLayout(rightFrame);
        rightFrameLayout->setSpacing(0);
        rightFrameLayout->setObjectName(QString::fromUtf8("rightFrameLayout"));
        rightFrameLayout->setContentsMargins(0, 0, 0, 0);
        // Made without NewFrame, so it keeps QFrame's own defaults: no frame, with a plain shadow
        // instead of a raised one.
        miniInstallKitFrame = new QFrame(rightFrame);
        miniInstallKitFrame->setObjectName(QString::fromUtf8("miniInstallKitFrame"));
        SetPolicy(miniInstallKitFrame, QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Fixed at 219 by 170, one pixel narrower than the 220 of its column.
        miniInstallKitFrame->setMinimumSize(QSize(219, 170));
        miniInstallKitFrame->setMaximumSize(QSize(219, 170));
        miniInstallKitFrame->setCursor(QCursor(Qt::ArrowCursor));
        miniInstallKitFrame->setStyleSheet(QString::fromUtf8(""));
        miniInstallKitFrameLayout = new QVBoxLayout(miniInstallKitFrame);
        miniInstallKitFrameLayout->setSpacing(0);
        miniInstallKitFrameLayout->setObjectName(QString::fromUtf8("miniInstallKitFrameLayout"));
        miniInstallKitFrameLayout->setContentsMargins(0, 0, 0, 0);
        rightFrameLayout->addWidget(miniInstallKitFrame, 0, Qt::AlignLeft | Qt::AlignTop);

        // Aligned to the top, so that a taller left column doesn't stretch this one.
        horizontalLayout_2->addWidget(rightFrame, 0, Qt::AlignTop);

        verticalLayout_2->addWidget(bodyFrame, 0, Qt::AlignTop);

        bottomFrame = NewFrame(contentFrame, "bottomFrame");
        verticalLayout_5 = new QVBoxLayout(bottomFrame);
        verticalLayout_5->setSpacing(0);
        verticalLayout_5->setObjectName(QString::fromUtf8("verticalLayout_5"));
        verticalLayout_5->setContentsMargins(0, 0, 0, 0);
        bottomButtonsFrame = NewFrame(bottomFrame, "bottomButtonsFrame");
        horizontalLayout = new QHBoxLayout(bottomButtonsFrame);
        horizontalLayout->setSpacing(8);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        // The spacer comes first and takes the spare width, which pushes the buttons to the far
        // end of the row. Hidden buttons take no room, so the visible ones close up there.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);

        // The order of the addWidget calls is the order in the row. With all seven shown they need
        // 6 x 199 + 192 = 1386 pixels plus six gaps of 8, 1434 in all, which fits the starting
        // width of 1448.
        checkSign = NewButton(bottomButtonsFrame, "checkSign", 199);
        horizontalLayout->addWidget(checkSign);
        continueConfigureButton = NewButton(bottomButtonsFrame, "continueConfigureButton", 199);
        horizontalLayout->addWidget(continueConfigureButton);
        stopConfigureButton = NewButton(bottomButtonsFrame, "stopConfigureButton", 199);
        horizontalLayout->addWidget(stopConfigureButton);
        restartCheckingButton = NewButton(bottomButtonsFrame, "restartCheckingButton", 199);
        horizontalLayout->addWidget(restartCheckingButton);
        finishConfigureButton = NewButton(bottomButtonsFrame, "finishConfigureButton", 199);
        horizontalLayout->addWidget(finishConfigureButton);
        startConfigureButton = NewButton(bottomButtonsFrame, "startConfigureButton", 199);
        // One icon serves both start buttons. QIcon is an implicitly shared value and each button
        // keeps its own copy, so this local may go out of scope.
        QIcon icon;
        icon.addFile(QString::fromUtf8(":/branch/icons/button-arrow.png"), QSize(), QIcon::Normal,
                     QIcon::Off);
        startConfigureButton->setIcon(icon);
        horizontalLayout->addWidget(startConfigureButton);
        startCheckingButton = NewButton(bottomButtonsFrame, "startCheckingButton", 192);
        startCheckingButton->setStyleSheet(QString::fromUtf8(""));
        startCheckingButton->setIcon(icon);
        horizontalLayout->addWidget(startCheckingButton);

        // If the bottom frame gets more height than the buttons need, the row stays at its lower
        // edge.
        verticalLayout_5->addWidget(bottomButtonsFrame, 0, Qt::AlignBottom);
        verticalLayout_2->addWidget(bottomFrame);
        verticalLayout->addWidget(contentFrame);

        // Comes after the tree is complete, because it writes to the labels and buttons through
        // their pointers.
        retranslateUi(CheckPCScreen);
        // Connects slots of the screen named on_<object name>_<signal> to the matching children.
        // It finds them by object name, so it must follow the naming, and renaming a child would
        // silently drop such a connection.
        QMetaObject::connectSlotsByName(CheckPCScreen);
    }

    // Can be called again after a language change. It puts back the initial texts, so a header or
    // button text changed in the meantime is lost, and the title again reads as step 1 of 2.
    void retranslateUi(QWidget* CheckPCScreen) {
        // The first argument is the translation context. Context and source text together form the
        // lookup key, so editing either one orphans existing translations; without a match the
        // source text itself is returned.
        CheckPCScreen->setWindowTitle(
            QCoreApplication::translate("CheckPCScreen", "Form", nullptr));
        // QLabel recognises the markup as rich text by itself. The line height is set on the
        // paragraph, inside the translatable string, so a translation has to carry the markup too.
        headerTitleLabel->setText(QCoreApplication::translate(
            "CheckPCScreen",
            "<html>\n<head/>\n<body>\n<p style=\"line-height: 24px;\">\nШаг 1/2: Проверка "
            "ПК\n</p>\n</body>\n</html>",
            nullptr));
        // The line break is written into the text because word wrap is not turned on for this
        // label; a longer translation needs its own break or it widens the header.
        headerDescriptionLabel->setText(QCoreApplication::translate(
            "CheckPCScreen",
            "<html><head/><body><p>Выберите криптопровайдер и браузер, которые будут "
            "использованы при<br/>работе с электронной подписью, и запустите проверку "
            "компьютера </p></body></html>",
            nullptr));
        checkSign->setText(QCoreApplication::translate("CheckPCScreen", "Проверить ЭП", nullptr));
        continueConfigureButton->setText(
            QCoreApplication::translate("CheckPCScreen", "Возобновить настройку", nullptr));
        stopConfigureButton->setText(
            QCoreApplication::translate("CheckPCScreen", "Остановить настройку", nullptr));
        restartCheckingButton->setText(
            QCoreApplication::translate("CheckPCScreen", "Запустить проверку заново", nullptr));
        finishConfigureButton->setText(
            QCoreApplication::translate("CheckPCScreen", "Завершить настройку", nullptr));
        // The space at the end belongs to the lookup key, here and in the next text, so a
        // translation entry without it wouldn't match.
        startConfigureButton->setText(
            QCoreApplication::translate("CheckPCScreen", "Перейти к настройке ", nullptr));
        startCheckingButton->setText(
            QCoreApplication::translate("CheckPCScreen", "Запустить проверку ", nullptr));
    }

private:
    // A frame of the tree: no frame drawn, raised shadow.
    static QFrame* NewFrame(QWidget* parent, const char* name) {
        auto* frame = new QFrame(parent);
        // The name is what style sheet selectors and connectSlotsByName go by, so it should be
        // unique within the form.
        frame->setObjectName(QString::fromUtf8(name));
        frame->setFrameShape(QFrame::NoFrame);
        frame->setFrameShadow(QFrame::Raised);
        return frame;
    }

    // Replaces the widget's whole size policy, with no stretch in either direction, so the space
    // is shared out by policies and size limits alone.
    static void SetPolicy(QWidget* widget, QSizePolicy::Policy horizontal,
                          QSizePolicy::Policy vertical) {
        QSizePolicy policy(horizontal, vertical);
        policy.setHorizontalStretch(0);
        policy.setVerticalStretch(0);
        // A newly made policy has this flag off; copying it from the current one keeps a widget
        // whose height depends on its width working.
        policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
        widget->setSizePolicy(policy);
    }

    // An action button: fixed width by 40, icon right of the text, 24 x 24 icons.
    static QPushButton* NewButton(QWidget* parent, const char* name, int width) {
        auto* button = new QPushButton(parent);
        button->setObjectName(QString::fromUtf8(name));
        // Equal minimum and maximum sizes fix the button, so a longer translated text is cut off
        // instead of widening it.
        button->setMinimumSize(QSize(width, 40));
        button->setMaximumSize(QSize(width, 40));
        // A button draws its icon at the leading edge, so reversing the direction is what moves
        // the icon to the right.
        button->setLayoutDirection(Qt::RightToLeft);
        button->setIconSize(QSize(24, 24));
        return button;
    }
};

namespace Ui {
// Adds no members; it gives the form the Ui:: name under which Qt code usually holds it, and which
// can be forward declared without including this header.
class CheckPCScreen : public Ui_CheckPCScreen {};
}  // namespace Ui

QT_END_NAMESPACE
