#pragma once
// Form of the site list's first cell: the site icon beside the site's name
// and its web root.

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_website_name_dir {
public:
    QHBoxLayout* horizontalLayout;
    QLabel* label_icon;
    QVBoxLayout* verticalLayout;
    QLabel* label_name;
    QLabel* label_dir;

    void setupUi(QWidget* website_name_dir)
    {
        if (website_name_dir->objectName().isEmpty())
            website_name_dir->setObjectName(QString::fromUtf8("website_name_dir"));
        website_name_dir->resize(344, 60);
        website_name_dir->setMinimumSize(QSize(0, 60));
        website_name_dir->setMaximumSize(QSize(730, 60));
        QIcon icon;
        icon.addFile(QString::fromUtf8(":/icon.png"), QSize(), QIcon::Normal, QIcon::Off);
        website_name_dir->setWindowIcon(icon);
        website_name_dir->setStyleSheet(QString::fromUtf8("outline: none; "));

        horizontalLayout = new QHBoxLayout(website_name_dir);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setSpacing(10);
        horizontalLayout->setContentsMargins(30, -1, 20, -1);

        label_icon = new QLabel(website_name_dir);
        label_icon->setObjectName(QString::fromUtf8("label_icon"));
        label_icon->setMinimumSize(QSize(35, 35));
        label_icon->setMaximumSize(QSize(35, 35));
        label_icon->setStyleSheet(QString::fromUtf8("background-image: url(:/icon_website.png);"));
        horizontalLayout->addWidget(label_icon);

        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(-1, 0, -1, 0);

        label_name = new QLabel(website_name_dir);
        label_name->setObjectName(QString::fromUtf8("label_name"));
        QFont name_font;
        name_font.setFamily(QString::fromUtf8("微软雅黑"));
        name_font.setPointSize(10);
        name_font.setBold(false);
        name_font.setWeight(50);
        label_name->setFont(name_font);
        label_name->setStyleSheet(QString::fromUtf8("color: rgb(0, 0, 0);"));
        verticalLayout->addWidget(label_name);

        label_dir = new QLabel(website_name_dir);
        label_dir->setObjectName(QString::fromUtf8("label_dir"));
        QFont dir_font;
        dir_font.setFamily(QString::fromUtf8("微软雅黑"));
        dir_font.setBold(false);
        dir_font.setWeight(50);
        label_dir->setFont(dir_font);
        label_dir->setStyleSheet(QString::fromUtf8("color: rgb(117, 117, 117);"));
        verticalLayout->addWidget(label_dir);

        horizontalLayout->addLayout(verticalLayout);

        retranslateUi(website_name_dir);

        QMetaObject::connectSlotsByName(website_name_dir);
    }

    void retranslateUi(QWidget* website_name_dir)
    {
        website_name_dir->setWindowTitle(QCoreApplication::translate("website_name_dir", "ui_start", nullptr));
        label_icon->setText(QString());
        label_name->setText(QCoreApplication::translate("website_name_dir", "Velquin提示", nullptr));
        label_dir->setText(QCoreApplication::translate("website_name_dir", "Velquin提示", nullptr));
    }
};

namespace Ui {
class website_name_dir : public Ui_website_name_dir {};
} // namespace Ui

QT_END_NAMESPACE
