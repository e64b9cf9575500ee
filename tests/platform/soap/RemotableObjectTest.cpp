// The data-object base: stored-test flags, what gets written, nil, the round trip through a SOAP
// envelope, and ownership of nested objects, values and array elements.

#include "SoapFixture.h"

#include "platform/soap/RemotableTypeRegistry.h"
#include "platform/soap/SoapEnvelope.h"
#include "platform/soap/XsDateTime.h"
#include "platform/soap/XsDecimal.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pendrec::soap;
using soaptest::kNs;
using soaptest::testContract;

namespace {

// The document start and end make the output a complete document that children() can parse, with
// the object's members directly under the root element.
QByteArray written(const RemotableObject& o) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    o.write(w, QStringLiteral("Pedido"), kNs);
    w.writeEndDocument();
    return out;
}

struct Child {
    QString name;
    QString ns;
    // True only for the literal text "true"; the equally valid xsi:nil="1" would read as false
    // here.
    bool nil = false;
    QString text; // text of a simple element
};

// The children of the document element, read independently of the object's own reader.
std::vector<Child> children(const QByteArray& xml) {
    std::vector<Child> result;
    QXmlStreamReader r(xml);
    // Steps onto the document element; from there each further call moves to its next child and
    // returns false at its end tag. EXPECT is used because ASSERT can't return from a function
    // with a result.
    EXPECT_TRUE(r.readNextStartElement());
    while (r.readNextStartElement()) {
        Child c{r.name().toString(),
                r.namespaceUri().toString(),
                r.attributes().value(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                                     QStringLiteral("nil")) == u"true",
                {}};
        // Reads up to the child's end tag, which leaves the reader ready for the next sibling.
        // Text of nested elements is joined: a Cliente with Nome X and Codigo 1 gives "X1".
        c.text = r.readElementText(QXmlStreamReader::IncludeChildElements);
        result.push_back(c);
    }
    // A parse error also ends the loop above, so without this check broken XML would pass for a
    // shorter list of children.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return result;
}

// The caller owns the result and normally hands it to setObject or setObjects, after which the
// receiving object frees it.
RemotableObject* newItem(const QString& name, int code) {
    auto* item = new RemotableObject(*testContract().item);
    item->setText(u"Nome", name);
    item->setInteger(u"Codigo", code);
    return item;
}

TEST(RemotableObject, FreshObjectHasNoMemberSetAndWritesNone) {
    RemotableObject o(*testContract().order);
    // Thirteen is also the number of cases in the next test's table, one per member; a member
    // added to the contract needs a case there.
    ASSERT_EQ(o.memberCount(), 13);
    for (int i = 0; i < o.memberCount(); ++i)
        EXPECT_FALSE(o.isSpecified(o.memberInfo(i).name)) << o.memberInfo(i).name.toStdString();
    EXPECT_TRUE(children(written(o)).empty());
}

// Each setter, run alone, sets its own member's flag and makes exactly that member written.
TEST(RemotableObject, AfterOneSetterOnlyThatMemberIsWritten) {
    struct Case {
        const char* member;
        std::function<void(RemotableObject&)> set;
        const char* text; // the element's text content
    };
    // Values are picked to show that being set doesn't depend on the value: false and an empty
    // text are written too. 5000000000 doesn't fit 32 bits, 0.1 comes out with 17 significant
    // digits so that it reads back exactly, -12.50 keeps its last zero, and an offset of -3 * 3600
    // seconds becomes -03:00. The bytes 00 01 are AAE= in Base64; their length is passed
    // explicitly because a zero byte would end a C string.
    const Case cases[] = {
        {"Numero", [](RemotableObject& o) { o.setInteger(u"Numero", -7); }, "-7"},
        {"Total", [](RemotableObject& o) { o.setInteger(u"Total", 5000000000LL); }, "5000000000"},
        {"Descricao", [](RemotableObject& o) { o.setText(u"Descricao", QStringLiteral("a<b")); },
         "a<b"},
        {"Ativo", [](RemotableObject& o) { o.setBoolean(u"Ativo", false); }, "false"},
        {"Peso", [](RemotableObject& o) { o.setDouble(u"Peso", 0.1); }, "0.10000000000000001"},
        {"Valor",
         [](RemotableObject& o) {
             o.setDecimal(u"Valor", new XsDecimal(QStringLiteral("-12.50")));
         },
         "-12.50"},
        {"Emissao",
         [](RemotableObject& o) {
             o.setDateTime(u"Emissao", new XsDateTime(QDateTime(QDate(2026, 3, 1), QTime(8, 5),
                                                                Qt::OffsetFromUTC, -3 * 3600)));
         },
         "2026-03-01T08:05:00-03:00"},
        {"Cor", [](RemotableObject& o) { o.setText(u"Cor", QStringLiteral("Verde")); }, "Verde"},
        {"Cliente",
         [](RemotableObject& o) { o.setObject(u"Cliente", newItem(QStringLiteral("X"), 1)); },
         "X1"},
        {"Itens",
         [](RemotableObject& o) { o.setObjects(u"Itens", {newItem(QStringLiteral("A"), 2)}); },
         "A2"},
        {"Codigos",
         [](RemotableObject& o) {
             o.setValues(u"Codigos", {QStringLiteral("p"), QStringLiteral("q")});
         },
         "pq"},
        {"Anexo", [](RemotableObject& o) { o.setStream(u"Anexo", QByteArray("\x00\x01", 2)); },
         "AAE="},
        {"Chave", [](RemotableObject& o) { o.setText(u"Chave", QString()); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // A fresh object per case, so a flag set by an earlier setter can't hide a missing one.
        RemotableObject o(*testContract().order);
        c.set(o);
        // Walks over all members, so a setter that also marks a neighbour fails as well.
        for (int i = 0; i < o.memberCount(); ++i)
            EXPECT_EQ(o.isSpecified(o.memberInfo(i).name),
                      o.memberInfo(i).name == QLatin1String(c.member));
        const auto kids = children(written(o));
        ASSERT_EQ(kids.size(), 1u);
        EXPECT_EQ(kids[0].name, QLatin1String(c.member));
        EXPECT_EQ(kids[0].ns, kNs);
        EXPECT_EQ(kids[0].text, QString::fromUtf8(c.text));
    }
}

// A nil value is written as xsi:nil only where the element is nillable; an optional element
// that is not nillable is left out, and one with neither flag is written empty.
TEST(RemotableObject, NilFollowsTheElementFlags) {
    RemotableObject o(*testContract().order);
    o.setNil(u"Descricao"); // optional, nillable
    o.setNil(u"Numero");    // optional only
    // A null object counts as setting the member to nil, the same as setNil.
    o.setObject(u"Cliente", nullptr);
    o.setNil(u"Chave"); // no flags
    // Numero is set although it won't be written: four members are set, but only three children
    // are expected below.
    EXPECT_TRUE(o.isSpecified(u"Numero"));
    EXPECT_TRUE(o.isNil(u"Cliente"));
    const auto kids = children(written(o));
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0].name, u"Descricao");
    EXPECT_TRUE(kids[0].nil);
    EXPECT_EQ(kids[1].name, u"Cliente");
    EXPECT_TRUE(kids[1].nil);
    EXPECT_EQ(kids[2].name, u"Chave");
    EXPECT_FALSE(kids[2].nil);
    EXPECT_TRUE(kids[2].text.isEmpty());
}

TEST(RemotableObject, RoundTripThroughAnEnvelopeKeepsEverySetMember) {
    const auto& tc = testContract();
    RemotableObject o(*tc.orderElement);
    const QDateTime when(QDate(2026, 12, 31), QTime(23, 59, 58, 125), Qt::OffsetFromUTC, -3 * 3600);
    // Smallest 32-bit integer, spelled as a subtraction because 2147483648 doesn't fit an int
    // before the minus sign applies.
    o.setInteger(u"Numero", -2147483647 - 1);
    // This is 2^53 + 1, the first whole number a double can't hold; a detour through floating
    // point would return 9007199254740992.
    o.setInteger(u"Total", 9007199254740993LL);
    o.setText(u"Descricao", QStringLiteral("Relatório & \"CT-e\" <São Paulo>"));
    o.setBoolean(u"Ativo", true);
    o.setDouble(u"Peso", 1.0 / 3.0);
    // Its 24 digits are more than a double can carry, so the decimal has to travel as text.
    o.setDecimal(u"Valor", new XsDecimal(QStringLiteral("12345678901234567890.0001")));
    o.setDateTime(u"Emissao", new XsDateTime(when));
    o.setText(u"Cor", QStringLiteral("Azul"));
    o.setObject(u"Cliente", newItem(QString(), 0)); // empty text is kept as empty, not as nil
    // The null in the middle must keep its place: dropped, it would move C to index 1.
    o.setObjects(u"Itens",
                 {newItem(QStringLiteral("A"), 1), nullptr, newItem(QStringLiteral("C"), 3)});
    o.setValues(u"Codigos", {QStringLiteral("x"), QString(), QStringLiteral("z")});
    // Six bytes: 00, FF, a space and PDF. The space also ends the \xff escape.
    o.setStream(u"Anexo", QByteArray("\x00\xff PDF", 6));
    // Chave left unset.

    const QByteArray message = writeEnvelope(o, QStringLiteral("Pedido"), kNs);
    QString error;
    // The reader is given the class to build and the expected element name and namespace. A null
    // result means failure, with the reason in error.
    const auto back =
        readEnvelope(message, *tc.orderElement, QStringLiteral("Pedido"), kNs, &error);
    ASSERT_TRUE(back) << error.toStdString() << "\n" << message.toStdString();

    EXPECT_EQ(back->integer(u"Numero"), -2147483648LL);
    EXPECT_EQ(back->integer(u"Total"), 9007199254740993LL);
    EXPECT_EQ(back->text(u"Descricao"), QStringLiteral("Relatório & \"CT-e\" <São Paulo>"));
    EXPECT_TRUE(back->boolean(u"Ativo"));
    EXPECT_EQ(back->number(u"Peso"), 1.0 / 3.0);
    ASSERT_TRUE(back->decimal(u"Valor"));
    EXPECT_EQ(back->decimal(u"Valor")->text(), QStringLiteral("12345678901234567890.0001"));
    ASSERT_TRUE(back->dateTime(u"Emissao"));
    // QDateTime compares points in time, so 23:59:58 at -03:00 equals 02:59:58 UTC of the next
    // day. The offset therefore needs the separate check that follows.
    EXPECT_EQ(back->dateTime(u"Emissao")->value(), when);
    EXPECT_EQ(back->dateTime(u"Emissao")->value().offsetFromUtc(), -3 * 3600);
    EXPECT_EQ(back->text(u"Cor"), QStringLiteral("Azul"));
    ASSERT_TRUE(back->object(u"Cliente"));
    EXPECT_TRUE(back->object(u"Cliente")->isSpecified(u"Nome"));
    // A null QString equals an empty one, so the text comparison below can't tell nil from empty;
    // this check does.
    EXPECT_FALSE(back->object(u"Cliente")->isNil(u"Nome"));
    EXPECT_EQ(back->object(u"Cliente")->text(u"Nome"), QString());
    const auto& items = back->objects(u"Itens");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->text(u"Nome"), QStringLiteral("A"));
    EXPECT_EQ(items[1], nullptr);
    EXPECT_EQ(items[2]->integer(u"Codigo"), 3);
    EXPECT_EQ(back->values(u"Codigos"),
              QStringList({QStringLiteral("x"), QString(), QStringLiteral("z")}));
    EXPECT_EQ(back->stream(u"Anexo"), QByteArray("\x00\xff PDF", 6));
    EXPECT_FALSE(back->isSpecified(u"Chave"));
    // Compares set and unset members alike, so a reader that marked an absent member as set would
    // fail.
    for (int i = 0; i < o.memberCount(); ++i)
        EXPECT_EQ(back->isSpecified(o.memberInfo(i).name), o.isSpecified(o.memberInfo(i).name))
            << o.memberInfo(i).name.toStdString();
}

TEST(RemotableObject, NilRoundTripsAsNil) {
    RemotableObject o(*testContract().order);
    o.setNil(u"Descricao");
    o.setObject(u"Cliente", nullptr);
    QString error;
    const auto back = readEnvelope(writeEnvelope(o, QStringLiteral("Pedido"), kNs),
                                   *testContract().order, QStringLiteral("Pedido"), kNs, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Nil and absent stay apart after reading: Descricao came as a nil element and is set, while
    // Numero wasn't in the message and is not.
    EXPECT_TRUE(back->isSpecified(u"Descricao"));
    EXPECT_TRUE(back->isNil(u"Descricao"));
    EXPECT_TRUE(back->isNil(u"Cliente"));
    EXPECT_FALSE(back->isSpecified(u"Numero"));
}

TEST(RemotableObject, MalformedValuesAreRejected) {
    struct Case {
        const char* member;
        const char* text;
    };
    // Each text breaks its member's type: trailing letters, one above the 32-bit maximum of
    // 2147483647, a word that is not a boolean, a decimal comma, a date not in ISO order, a name
    // outside the enumeration and a word for a number.
    const Case cases[] = {
        {"Numero", "12a"},         {"Numero", "2147483648"}, {"Ativo", "sim"}, {"Valor", "1,5"},
        {"Emissao", "31/12/2026"}, {"Cor", "Roxo"},          {"Peso", "um"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + "=" + c.text);
        // Written by hand because the setters refuse such values, so writeEnvelope couldn't
        // produce this message. Both uses of %2, the start and end tags, are filled by the same
        // argument.
        const QByteArray message =
            QStringLiteral(
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                "<soap:Body><Pedido xmlns=\"%1\"><%2>%3</%2></Pedido></soap:Body>"
                "</soap:Envelope>")
                .arg(kNs, QLatin1String(c.member), QLatin1String(c.text))
                .toUtf8();
        QString error;
        const long before = Remotable::liveCount();
        EXPECT_FALSE(
            readEnvelope(message, *testContract().order, QStringLiteral("Pedido"), kNs, &error));
        // The error must name the member, so that whoever gets the message can find the bad
        // element.
        EXPECT_TRUE(error.contains(QLatin1String(c.member))) << error.toStdString();
        EXPECT_EQ(Remotable::liveCount(), before); // nothing left behind by the failed read
    }
}

TEST(RemotableObject, WrongMemberOrKindIsAUsageError) {
    RemotableObject o(*testContract().order);
    // In turn: an unknown member, text into an integer, plain values into an array of objects, a
    // name outside the enumeration and a number above the 32-bit range.
    EXPECT_THROW(o.setText(u"Inexistente", QStringLiteral("x")), std::invalid_argument);
    EXPECT_THROW(o.setText(u"Numero", QStringLiteral("x")), std::invalid_argument);
    EXPECT_THROW(o.setValues(u"Itens", {}), std::invalid_argument);
    EXPECT_THROW(o.setText(u"Cor", QStringLiteral("Roxo")), std::invalid_argument);
    EXPECT_THROW(o.setInteger(u"Numero", 2147483648LL), std::invalid_argument);
    // A refused setter must leave the member unset; otherwise a value that was never accepted
    // would be written.
    EXPECT_FALSE(o.isSpecified(u"Numero"));
    EXPECT_FALSE(o.isSpecified(u"Cor"));
    o.setInteger(u"Total", 2147483648LL); // a long takes it
}

// Records its own destruction, and what its owner's field held at that moment.
class Tracked : public RemotableObject {
public:
    // Without an owner only the tag is logged, which is what the array elements use. The log and
    // the owner are only borrowed: the log must outlive the object, and the owner must still
    // answer isNil while it deletes its members.
    Tracked(std::vector<QString>* log, QString tag, const RemotableObject* owner = nullptr,
            QString member = {})
        : RemotableObject(*testContract().item), log_(log), tag_(std::move(tag)), owner_(owner),
          member_(std::move(member)) {}
    // Runs before the base destructor, at the moment the owner lets go of the object. "field
    // empty" means the owner cleared its pointer before deleting, so code reached from here can't
    // find a half-destroyed object through it.
    ~Tracked() override {
        QString entry = tag_;
        if (owner_)
            entry += owner_->isNil(member_) ? QStringLiteral(" (field empty)")
                                            : QStringLiteral(" (field set)");
        log_->push_back(entry);
    }

private:
    std::vector<QString>* log_;
    QString tag_;
    const RemotableObject* owner_;
    QString member_;
};

// The same probe for a decimal, tied to the member Valor. The owner deletes it as an XsDecimal, so
// the entry appears only because the destructor is virtual.
class TrackedDecimal : public XsDecimal {
public:
    TrackedDecimal(std::vector<QString>* log, const RemotableObject* owner)
        : log_(log), owner_(owner) {}
    ~TrackedDecimal() override {
        log_->push_back(owner_->isNil(u"Valor") ? QStringLiteral("Valor (field empty)")
                                                : QStringLiteral("Valor (field set)"));
    }

private:
    std::vector<QString>* log_;
    const RemotableObject* owner_;
};

TEST(RemotableObject, DestructorFreesArrayElementsThenOwnedMembersWithFieldsEmptiedFirst) {
    std::vector<QString> log;
    const long before = Remotable::liveCount();
    {
        // Allocated with new so that the moment of destruction is the explicit delete below, with
        // the log still alive.
        auto* o = new RemotableObject(*testContract().order);
        // The object member comes after the decimal in contract order, the array after both.
        o->setObject(u"Cliente",
                     new Tracked(&log, QStringLiteral("Cliente"), o, QStringLiteral("Cliente")));
        o->setDecimal(u"Valor", new TrackedDecimal(&log, o));
        // Emissao leaves no log entry; only the live counts show that it is freed.
        o->setDateTime(u"Emissao", new XsDateTime(QDateTime::currentDateTime()));
        o->setObjects(u"Itens", {new Tracked(&log, QStringLiteral("Item 1")),
                                 new Tracked(&log, QStringLiteral("Item 2"))});
        // Six: the object itself, Cliente, Valor, Emissao and the two items.
        EXPECT_EQ(Remotable::liveCount(), before + 6);
        delete o;
    }
    EXPECT_EQ(Remotable::liveCount(), before);
    // Cliente was set before Valor but is freed after it, so contract order decides and not the
    // order of the setters.
    const std::vector<QString> expected = {QStringLiteral("Item 1"), QStringLiteral("Item 2"),
                                           QStringLiteral("Valor (field empty)"),
                                           QStringLiteral("Cliente (field empty)")};
    EXPECT_EQ(log, expected);
}

TEST(RemotableObject, FreeingAnObjectFreesItsWholeTree) {
    const long before = Remotable::liveCount();
    {
        RemotableObject o(*testContract().order);
        // A second object that o doesn't own, with a tree of its own; its explicit delete below
        // must take exactly its own four objects and leave those of o alone.
        auto* nested = new RemotableObject(*testContract().order);
        nested->setObjects(u"Itens",
                           {newItem(QStringLiteral("a"), 1), newItem(QStringLiteral("b"), 2)});
        nested->setDateTime(u"Emissao", new XsDateTime);
        o.setObject(u"Cliente", newItem(QStringLiteral("c"), 3));
        o.setObjects(u"Itens", {newItem(QStringLiteral("d"), 4)});
        o.setDecimal(u"Valor", new XsDecimal(QStringLiteral("1")));
        // Replacing values frees the ones replaced; the same object handed back stays alive.
        o.setDecimal(u"Valor", new XsDecimal(QStringLiteral("2")));
        o.setObject(u"Cliente", o.object(u"Cliente"));
        // The same item goes into the new array, so setObjects must not free the old elements
        // before it knows which ones stay.
        RemotableObject* kept = o.objects(u"Itens")[0];
        o.setObjects(u"Itens", {kept, newItem(QStringLiteral("e"), 5)});
        // o, Cliente, Valor, two items; nested with two items and its date-time.
        EXPECT_EQ(Remotable::liveCount(), before + 5 + 4);
        EXPECT_EQ(o.objects(u"Itens")[0]->text(u"Nome"), QStringLiteral("d"));
        delete nested;
        // Only o, Cliente, Valor and the two items remain; they go when o leaves the block.
        EXPECT_EQ(Remotable::liveCount(), before + 5);
    }
    EXPECT_EQ(Remotable::liveCount(), before);
}

TEST(RemotableObject, ReadingBackFreesNothingTwice) {
    RemotableObject o(*testContract().order);
    o.setObjects(u"Itens", {newItem(QStringLiteral("a"), 1), newItem(QStringLiteral("b"), 2)});
    o.setObject(u"Cliente", newItem(QStringLiteral("c"), 3));
    // Taken after o is filled, so o's own four objects are part of the base count.
    const long before = Remotable::liveCount();
    {
        QString error;
        auto back = readEnvelope(writeEnvelope(o, QStringLiteral("Pedido"), kNs),
                                 *testContract().order, QStringLiteral("Pedido"), kNs, &error);
        ASSERT_TRUE(back) << error.toStdString();
        // The copy adds four objects of its own: the order, two items and Cliente. Sharing one
        // with o would give a smaller number.
        EXPECT_EQ(Remotable::liveCount(), before + 4);
    }
    // Back to the base count: the copy has freed its whole tree once and the objects of o are
    // still alive.
    EXPECT_EQ(Remotable::liveCount(), before);
}

} // namespace
