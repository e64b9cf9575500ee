// A folder delivery writes below its root and nowhere else, whatever the pattern says and
// whatever links someone planted in the root.
#include "server/delivery/FolderDelivery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file below a folder, links included, relative to it.
QStringList everything(const QString& folder) {
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo& i :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        out << i.fileName();
        if (i.isDir() && !i.isSymLink())
            for (const QString& inner : everything(i.filePath()))
                out << i.fileName() + QLatin1Char('/') + inner;
    }
    out.sort();
    return out;
}

} // namespace

TEST(FolderDelivery, WritesBelowTheRootAndNeverOutsideIt) {
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("raiz"));
    const QString outside = tmp.filePath(QStringLiteral("fora"));
    QDir().mkpath(root);
    QDir().mkpath(outside);
    const QString source = tmp.filePath(QStringLiteral("relatorio.pdf"));
    write(source, "%PDF-1.4 conteúdo");
    write(outside + QStringLiteral("/alvo.pdf"), "do outro");
    // Links planted in the root: a folder and a file that point out of it.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/atalho")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/alvo.pdf"), root + QStringLiteral("/alvo.pdf")));
    const QDateTime when(QDate(2026, 12, 18), QTime(7, 30));
    const FolderDelivery delivery(root);

    // Written: date patterns and new sub-folders below the root.
    EXPECT_EQ(delivery.deliver(source, QStringLiteral("{data}/pendentes-{hora}.pdf"), when, "r1"),
              QString());
    EXPECT_EQ(read(root + QStringLiteral("/2026-12-18/pendentes-0730.pdf")), read(source));
    // A link of the file's name is replaced by the file, not written through.
    EXPECT_EQ(delivery.deliver(source, QStringLiteral("alvo.pdf"), when, "r2"), QString());
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/alvo.pdf")).isSymLink());
    EXPECT_EQ(read(root + QStringLiteral("/alvo.pdf")), read(source));

    for (const char* pattern : {"../fora/x.pdf", "{data}/../../fora/x.pdf", "/tmp/x.pdf",
                                "atalho/x.pdf", "atalho/{data}/x.pdf", "./x.pdf", "a//x.pdf", "",
                                ".escondido.pdf", "x/..", "{data}/.."}) {
        EXPECT_NE(delivery.deliver(source, QString::fromLatin1(pattern), when, "r3"), QString())
            << pattern;
    }
    EXPECT_EQ(everything(outside), QStringList{QStringLiteral("alvo.pdf")});
    EXPECT_EQ(read(outside + QStringLiteral("/alvo.pdf")), QByteArray("do outro"));
    EXPECT_EQ(
        everything(root),
        (QStringList{QStringLiteral("2026-12-18"), QStringLiteral("2026-12-18/pendentes-0730.pdf"),
                     QStringLiteral("alvo.pdf"), QStringLiteral("atalho")}));
}
