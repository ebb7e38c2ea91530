// The message box as Qt draws it: the dialogs' Japanese face, not the toolkit's default.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "framework/message_box.h"
#include "framework/testing.h"
#include "res/strings.h"

TEST(MessageBoxQt, ShowsItsTextInTheDialogsFace) {
    framework::setMessageBoxCapture(nullptr);
    QString family, text;
    int pointSize = 0;
    framework::testing::when([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                             [&] {
                                 auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                 auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                                 family = label->font().family();
                                 pointSize = label->font().pointSize();
                                 text = label->text();
                                 box->accept();
                             });
    framework::AfxMessageBox(res::IDS_SELECT_DEVICE);
    EXPECT_EQ(text.toStdString(), res::loadString(res::IDS_SELECT_DEVICE));
    EXPECT_EQ(family.toStdString(), "IPAPGothic");
    EXPECT_EQ(pointSize, 9);
}
