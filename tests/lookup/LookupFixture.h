#pragma once

#include "DemoDatabase.h"
#include "QStringPrinter.h"
#include "platform/db/Database.h"
#include "platform/forms/ScriptedDialogs.h"

#include <QDialog>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The demo ERP database under the alias "Data_Base", with a few customers whose names hold
// the awkward characters the search tests type (codes 90001 on).
class LookupFixture : public ::testing::Test {
public:
    static pendrec::forms::ScriptedDialogs* dialogs;

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override { dialogs->clear(); }

    // The customers added for the tests, as "Código" and "Descrição".
    static QString clientesSql();
    static DemoDatabase& erp() { return *erp_; }

    // Runs `steps` inside the modal loop of `dialog` once it is shown. A dialog still open
    // when the steps are done is cancelled after a while, so a broken test cannot hang.
    static void whenShown(QDialog* dialog, std::function<void()> steps);

    // A key typed into `w`, which takes the focus first as a click into it would give it.
    static void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        w->setFocus();
        QTest::keyClick(w, key, mods);
    }

    template <class W> static W* child(QObject* dialog, const char* name) {
        W* w = dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

private:
    static std::unique_ptr<DemoDatabase> erp_;
    static std::unique_ptr<pendrec::db::Database> database_;
};
