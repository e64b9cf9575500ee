#include "platform/variant/FormatSettings.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The report's own locale: Brazilian separators, whatever the machine's locale is.
    pendrec::FormatSettings::process().decimalSeparator = QLatin1Char(',');
    pendrec::FormatSettings::process().thousandSeparator = QLatin1Char('.');
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
