#pragma once

// The main window's form, kept in the shape of a generated form so that the widget tree
// reads top-down as it is built.

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMetaObject>
#include <QVBoxLayout>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_MainWindow {
public:
    QWidget* centralWidget;
    QVBoxLayout* verticalLayout_2;
    QFrame* centralFrame;
    QVBoxLayout* verticalLayout;
    QFrame* contentFrame;
    QHBoxLayout* horizontalLayout_2;
    QFrame* navigationBarFrame;
    QVBoxLayout* verticalLayout_4;
    QFrame* navigationInfoFrame;
    QHBoxLayout* navigationInfoFrameLayout;
    QFrame* licencseFrame;
    QHBoxLayout* horizontalLayout;
    QLabel* licenseLabel;
    QFrame* screenFrame;
    QVBoxLayout* screenFrameLayout;

    void setupUi(QMainWindow* MainWindow) {
        if (MainWindow->objectName().isEmpty())
            MainWindow->setObjectName(QString::fromUtf8("MainWindow"));
        MainWindow->resize(800, 600);
        MainWindow->setStyleSheet(QString::fromUtf8(
            "QMainWindow {\n\nbackground-color: white;\n\n}\n\nQLabel {\n\nfont-family: "
            "Ubuntu\n\n}\n\nQScrollArea {\nborder: none;\nbackground: #FFFFFF;\n}\nQScrollBar "
            "{\nborder: none;\nbackground-color: rgb(243, 243, 243);\n}\nQScrollBar:vertical "
            "{\nborder: none;\nbackground-color: rgb(243, 243, 243);\nmin-width: "
            "10px;\nmax-width: 10px;\nmin-height: 60px;\n}\nQScrollBar:horizontal {\nborder: "
            "none;\nbackground-color: rgb(243, 243, 243);\nmin-width: 60px;\nmin-height: "
            "10px;\nmax-height: 10px;\n}\nQScrollBar::handle {\nbackground-color: rgb(43, 158, "
            "78);\nborder-radius: 4px;\n}\nQScrollBar::handle:hover {\nbackground-color: "
            "rgb(85, 177, 113);\n}\nQScrollBar::add-line:vertical{\nwidth: 0px;\nheight: "
            "0px;\n}\nQScrollBar::sub-line:vertical {\nwidth: 0px;\nheight: 0px;\n}"));
        centralWidget = new QWidget(MainWindow);
        centralWidget->setObjectName(QString::fromUtf8("centralWidget"));
        verticalLayout_2 = new QVBoxLayout(centralWidget);
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        centralFrame = new QFrame(centralWidget);
        centralFrame->setObjectName(QString::fromUtf8("centralFrame"));
        centralFrame->setFrameShape(QFrame::NoFrame);
        centralFrame->setFrameShadow(QFrame::Raised);
        verticalLayout = new QVBoxLayout(centralFrame);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        contentFrame = new QFrame(centralFrame);
        contentFrame->setObjectName(QString::fromUtf8("contentFrame"));
        contentFrame->setFrameShape(QFrame::NoFrame);
        contentFrame->setFrameShadow(QFrame::Raised);
        horizontalLayout_2 = new QHBoxLayout(contentFrame);
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        navigationBarFrame = new QFrame(contentFrame);
        navigationBarFrame->setObjectName(QString::fromUtf8("navigationBarFrame"));
        navigationBarFrame->setMinimumSize(QSize(200, 0));
        navigationBarFrame->setMaximumSize(QSize(200, 16777215));
        navigationBarFrame->setStyleSheet(QString::fromUtf8(
            "#navigationBarFrame{background: qlineargradient( x1:0 y1:0, x2:1 y2:0, stop:0 "
            "#DAE9FF, stop:0.5 #E8F0FC, stop:1 #F6FAFF);}"));
        navigationBarFrame->setFrameShape(QFrame::NoFrame);
        navigationBarFrame->setFrameShadow(QFrame::Raised);
        verticalLayout_4 = new QVBoxLayout(navigationBarFrame);
        verticalLayout_4->setSpacing(0);
        verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
        verticalLayout_4->setContentsMargins(0, 20, 0, 24);
        navigationInfoFrame = new QFrame(navigationBarFrame);
        navigationInfoFrame->setObjectName(QString::fromUtf8("navigationInfoFrame"));
        navigationInfoFrame->setFrameShape(QFrame::NoFrame);
        navigationInfoFrame->setFrameShadow(QFrame::Raised);
        navigationInfoFrameLayout = new QHBoxLayout(navigationInfoFrame);
        navigationInfoFrameLayout->setSpacing(0);
        navigationInfoFrameLayout->setObjectName(QString::fromUtf8("navigationInfoFrameLayout"));
        navigationInfoFrameLayout->setContentsMargins(20, 20, -1, -1);

        verticalLayout_4->addWidget(navigationInfoFrame, 0, Qt::AlignLeft | Qt::AlignTop);

        licencseFrame = new QFrame(navigationBarFrame);
        licencseFrame->setObjectName(QString::fromUtf8("licencseFrame"));
        QSizePolicy sizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        sizePolicy.setHorizontalStretch(0);
        sizePolicy.setVerticalStretch(0);
        sizePolicy.setHeightForWidth(licencseFrame->sizePolicy().hasHeightForWidth());
        licencseFrame->setSizePolicy(sizePolicy);
        licencseFrame->setFrameShape(QFrame::NoFrame);
        licencseFrame->setFrameShadow(QFrame::Raised);
        horizontalLayout = new QHBoxLayout(licencseFrame);
        horizontalLayout->setSpacing(6);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setContentsMargins(20, 0, 0, 0);
        licenseLabel = new QLabel(licencseFrame);
        licenseLabel->setObjectName(QString::fromUtf8("licenseLabel"));
        QSizePolicy sizePolicy1(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sizePolicy1.setHorizontalStretch(0);
        sizePolicy1.setVerticalStretch(0);
        sizePolicy1.setHeightForWidth(licenseLabel->sizePolicy().hasHeightForWidth());
        licenseLabel->setSizePolicy(sizePolicy1);
        licenseLabel->setStyleSheet(QString::fromUtf8(
            "QLabel {\n\nfont-size: 12px;\nfont-weight: 400;\n\ncolor: #9FA3A7;\n}"));

        horizontalLayout->addWidget(licenseLabel);

        verticalLayout_4->addWidget(licencseFrame);

        horizontalLayout_2->addWidget(navigationBarFrame);

        screenFrame = new QFrame(contentFrame);
        screenFrame->setObjectName(QString::fromUtf8("screenFrame"));
        screenFrame->setStyleSheet(QString::fromUtf8(""));
        screenFrame->setFrameShape(QFrame::NoFrame);
        screenFrame->setFrameShadow(QFrame::Raised);
        screenFrameLayout = new QVBoxLayout(screenFrame);
        screenFrameLayout->setSpacing(0);
        screenFrameLayout->setObjectName(QString::fromUtf8("screenFrameLayout"));
        screenFrameLayout->setContentsMargins(40, 40, 30, 24);

        horizontalLayout_2->addWidget(screenFrame);

        verticalLayout->addWidget(contentFrame);

        verticalLayout_2->addWidget(centralFrame);

        MainWindow->setCentralWidget(centralWidget);

        retranslateUi(MainWindow);

        QMetaObject::connectSlotsByName(MainWindow);
    }

    void retranslateUi(QMainWindow* MainWindow) {
        MainWindow->setWindowTitle(
            QCoreApplication::translate("MainWindow", "MainWindow", nullptr));
        licenseLabel->setText(QCoreApplication::translate(
            "MainWindow", "© 2026 Sorvane.\nВсе права защищены.", nullptr));
    }
};

namespace Ui {
class MainWindow : public Ui_MainWindow {};
}  // namespace Ui

QT_END_NAMESPACE
