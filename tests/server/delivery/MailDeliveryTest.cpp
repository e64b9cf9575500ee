// Mail through a private SMTP server (python3-aiosmtpd on loopback): what arrives is read back
// by Python's mail parser, and the attachment must be the file's bytes.
#include "server/delivery/MailDelivery.h"
#include "SmtpSink.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

MailSettings settingsFor(const SmtpSink& sink) {
    MailSettings s;
    s.url = sink.url();
    s.from = QStringLiteral("relatorios@kovra.example");
    s.domains = {QStringLiteral("kovra.example"), QStringLiteral("filial.kovra.example")};
    return s;
}

} // namespace

TEST(MailDelivery, TheRelayGetsTheFileAttachedByteForByte) {
    SmtpSink sink;
    ASSERT_TRUE(sink.started()) << "python3-aiosmtpd did not start";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.pdf"));
    // 200 KiB of random bytes will in practice hold NULs, bare line feeds and values above 127, so
    // a sender that treated the attachment as text would change it and fail the comparison.
    QByteArray bytes(200 * 1024, '\0');
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the bytes to disk before send() is given the file by name.
    f.close();
    // The second recipient's domain is written with capitals: it must still match the allowed one,
    // and the envelope must keep the address as it was typed.
    const QString sent =
        MailDelivery(settingsFor(sink))
            .send({QStringLiteral("ana@kovra.example"), QStringLiteral("Bia@Filial.Kovra.example")},
                  QStringLiteral("Pendentes a Receber — 18/12/2026"),
                  QStringLiteral("Segue o relatório.\nExecução abc."), file,
                  QStringLiteral("pendentes-receber.pdf"));
    // An empty string means the mail was sent; otherwise the string is the error.
    ASSERT_EQ(sent, QString());
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 1);
    const SmtpSink::Message& m = messages.first();
    EXPECT_EQ(m.attachment, bytes);
    EXPECT_EQ(m.attachmentName, QStringLiteral("pendentes-receber.pdf"));
    EXPECT_EQ(m.attachmentType, QStringLiteral("application/pdf"));
    EXPECT_TRUE(m.text.contains(QStringLiteral("Segue o relatório.")));
    EXPECT_TRUE(m.envelopeTo.contains(QStringLiteral("ana@kovra.example")));
    EXPECT_TRUE(m.envelopeTo.contains(QStringLiteral("Bia@Filial.Kovra.example")));
    // The dash in the subject is not ASCII, so the header has to go out as a base64 encoded word
    // in UTF-8.
    EXPECT_TRUE(m.headers.contains(QStringLiteral("Subject: =?UTF-8?B?")));
}

TEST(MailDelivery, OnlyPlainAddressesOfAllowedDomainsAndNoHeaderFromASubject) {
    SmtpSink sink;
    ASSERT_TRUE(sink.started());
    const MailSettings settings = settingsFor(sink);
    // The first three have a domain that only resembles an allowed one: another name, an allowed
    // name with more after it, and a sub-domain of an allowed name. The others are not one plain
    // address: a display name, a line break, a missing part, two addresses in one string, nothing.
    for (const char* bad :
         {"ana@gmail.example", "ana@kovra.example.evil", "ana@sub.filial.kovra.example",
          "Ana <ana@kovra.example>", "ana@kovra.example\r\nBcc: x@kovra.example", "ana",
          "@kovra.example", "ana@kovra.example,bia@evil.example", ""}) {
        const QStringList to{QString::fromLatin1(bad)};
        EXPECT_FALSE(settings.refusal(to).isEmpty()) << bad;
        // send() must refuse by itself too, for a caller that did not ask refusal() first.
        EXPECT_FALSE(
            MailDelivery(settings).send(to, QStringLiteral("x"), QStringLiteral("y")).isEmpty())
            << bad;
    }
    EXPECT_FALSE(settings.refusal({}).isEmpty());
    // Checked before the next send, which does put a message in the sink.
    EXPECT_TRUE(sink.messages().isEmpty()) << "a refused recipient was mailed";
    // A subject with line breaks stays one header line.
    ASSERT_EQ(MailDelivery(settings).send({QStringLiteral("ana@kovra.example")},
                                          QStringLiteral("a\r\nBcc: intruso@kovra.example"),
                                          QStringLiteral("texto")),
              QString());
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 1);
    // The sink writes one header per line, so an injected Bcc would follow a line feed; the same
    // words inside the subject's own line do not match.
    EXPECT_FALSE(messages.first().headers.contains(QStringLiteral("\nBcc:")));
    EXPECT_FALSE(messages.first().envelopeTo.contains(QStringLiteral("intruso")));
}
