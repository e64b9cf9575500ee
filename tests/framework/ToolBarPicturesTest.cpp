#include "framework/ToolBarPictures.h"
#include "framework/TF_Print_Form5.h"

#include <QFontMetrics>
#include <QImage>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace pendrec;
using framework::TF_Print_Form5;

namespace {

// Share of the picture's pixels that are drawn (not transparent).
double inked(const QIcon& icon, QSize size) {
    const QImage img = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return double(n) / (img.width() * img.height());
}

} // namespace

// Every button of the report tool bar shows a picture above its caption, and both fit the
// button (the caption is not cut off).
TEST(ToolBarPictures, ReportToolBarButtonsHaveAPictureAboveTheCaption) {
    std::unique_ptr<TF_Print_Form5> w(forms::Form::create<TF_Print_Form5>(nullptr));
    for (QToolButton* b :
         {w->B_Visualiza(), w->B_Imprime(), w->B_Exportar(), w->B_Envia(), w->B_Sair()}) {
        SCOPED_TRACE(b->objectName().toStdString());
        ASSERT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_GT(inked(b->icon(), b->iconSize()), 0.1);
        // Picture, caption line and a pixel of margin above and below (the style adds more only
        // where there is room).
        EXPECT_LE(b->iconSize().height() + QFontMetrics(b->font()).height() + 2, b->height());
    }
}

// The pictures drawn for desktops without an icon theme are distinct drawings.
TEST(ToolBarPictures, OwnDrawingsWhenTheThemeHasNone) {
    using framework::ToolBarPicture;
    std::vector<QImage> seen;
    for (ToolBarPicture p : {ToolBarPicture::Preview, ToolBarPicture::Print, ToolBarPicture::Export,
                             ToolBarPicture::Send, ToolBarPicture::Exit}) {
        const QIcon icon = framework::toolBarPicture(p);
        EXPECT_GT(inked(icon, QSize(32, 32)), 0.1);
        const QImage img = icon.pixmap(QSize(32, 32)).toImage();
        for (const QImage& other : seen)
            EXPECT_NE(img, other);
        seen.push_back(img);
    }
}
