// The two registries: lookups by contract name and namespace, per-owner copies, and the
// interface data the bindings leave there.

#include "SoapFixture.h"

#include "platform/soap/InvokeRegistry.h"
#include "platform/soap/RemotableTypeRegistry.h"
#include "platform/soap/WsdlWriter.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pendrec::soap;
using soaptest::kNs;
using soaptest::kOwner;
using soaptest::testContract;

namespace {

// A type and an element may share one name in one namespace, so each has its own lookup. The
// element class derives from the type class: it has no members of its own, and members() returns
// the inherited ones.
TEST(RemotableTypeRegistry, TypeClassAndElementClassAreBothFound) {
    const auto& tc = testContract();
    const auto& reg = RemotableTypeRegistry::instance();
    EXPECT_EQ(reg.findClass(u"Pedido", kNs), tc.order);
    EXPECT_EQ(reg.findElementClass(u"Pedido", kNs), tc.orderElement);
    EXPECT_EQ(tc.orderElement->parent, tc.order);
    EXPECT_TRUE(tc.orderElement->ownMembers.empty());
    EXPECT_EQ(tc.orderElement->members().size(), tc.order->members().size());
    EXPECT_TRUE(tc.orderElement->inherits(*tc.order));
    // Both namespace and owner must match, and a miss gives a null pointer. Leaving the owner out,
    // as in the first lookups, accepts an entry of whatever owner.
    EXPECT_EQ(reg.findClass(u"Pedido", u"urn:other"), nullptr);
    EXPECT_EQ(reg.findClass(u"Pedido", kNs, u"OtherOwner"), nullptr);
    EXPECT_EQ(reg.findEnumeration(u"Cor", kNs, kOwner), tc.colour);
}

TEST(RemotableTypeRegistry, ArrayMembersCarryTheirItemNames) {
    const MemberInfo* items = testContract().order->member(u"Itens");
    ASSERT_TRUE(items);
    // The array's type name and the name of each element inside it are separate data: ArrayOfItem
    // is the type, Item the repeated element.
    EXPECT_EQ(items->itemName, QStringLiteral("Item"));
    EXPECT_EQ(items->type.name(), QStringLiteral("ArrayOfItem"));
}

TEST(RemotableTypeRegistry, SameNameUnderTwoOwnersIsTwoEntries) {
    // The registry is one instance for the whole process and these entries outlast the test, so it
    // uses a namespace and owners of its own.
    auto& reg = RemotableTypeRegistry::instance();
    for (const char* owner : {"OwnerA", "OwnerB"}) {
        auto c = std::make_unique<ClassInfo>();
        c->owner = QString::fromLatin1(owner);
        c->name = QStringLiteral("Endereco");
        c->ns = QStringLiteral("urn:test:shared");
        // The registry takes ownership here, so the pointers to compare are fetched afterwards
        // through findClass.
        reg.registerClass(std::move(c));
    }
    const ClassInfo* a = reg.findClass(u"Endereco", u"urn:test:shared", u"OwnerA");
    const ClassInfo* b = reg.findClass(u"Endereco", u"urn:test:shared", u"OwnerB");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(reg.findClass(u"Endereco", u"urn:test:shared"), a); // first registration wins
    EXPECT_EQ(reg.classes(u"OwnerB").size(), 1u);
}

TEST(InvokeRegistry, SoapActionAndMessageClassesComeFromTheRegistration) {
    auto& reg = InvokeRegistry::instance();
    // The returned reference is the registry's own entry: the calls below fill it in, and both
    // lookups must return this same address.
    InterfaceInfo& iface =
        reg.registerInterface(QStringLiteral("ITest"), QStringLiteral("{0-1}"),
                              QStringLiteral("urn:test:port/"), QStringLiteral("utf-8"));
    // The placeholder is replaced by the method's name when an action is asked for, so Enviar
    // gives urn:test:port/ITest/Enviar.
    reg.registerDefaultSoapAction(iface, QStringLiteral("urn:test:port/ITest/%operationName%"));
    // Options add up over calls: the second call must not clear what the first one set.
    reg.registerInvokeOptions(iface, Document);
    reg.registerInvokeOptions(iface, Literal);
    OperationInfo& op = reg.registerMethod(iface, QStringLiteral("Enviar"));
    reg.registerReturnInfo(op, QStringLiteral("EnviarResult"), Optional | Nillable);
    TypeRef order;
    order.kind = Kind::Object;
    order.objectClass = testContract().order;
    // The flags here are Nillable alone, while registerReturnInfo gave Optional as well. The
    // response member must end up with both, so this call may not overwrite the earlier flags.
    reg.registerResultInfo(op, QStringLiteral("EnviarResult"), order, kNs, Nillable);
    TypeRef text;
    reg.registerParamInfo(op, ParamInfo{QStringLiteral("texto"), text, Nillable, {}});
    reg.registerParamInfo(op, ParamInfo{QStringLiteral("pedido"), order, Nillable, kNs});

    EXPECT_EQ(reg.find(u"ITest"), &iface);
    EXPECT_EQ(reg.findByIdentifier(u"{0-1}"), &iface);
    EXPECT_EQ(iface.options, unsigned(Document | Literal));
    EXPECT_EQ(iface.soapAction(op), QStringLiteral("urn:test:port/ITest/Enviar"));
    // The request class is built from the parameters: it has the method's name, the interface's
    // namespace and one member per parameter in the order of registration.
    const ClassInfo& request = op.requestClass(iface.ns);
    EXPECT_EQ(request.name, QStringLiteral("Enviar"));
    EXPECT_EQ(request.ns, iface.ns);
    ASSERT_EQ(request.members().size(), 2u);
    EXPECT_EQ(request.members()[1]->name, QStringLiteral("pedido"));
    EXPECT_EQ(request.members()[1]->type.objectClass, testContract().order);
    // The response class adds Response to the method's name and holds the result as its single
    // member.
    const ClassInfo& response = op.responseClass(iface.ns);
    EXPECT_EQ(response.name, QStringLiteral("EnviarResponse"));
    ASSERT_EQ(response.members().size(), 1u);
    EXPECT_EQ(response.members()[0]->name, QStringLiteral("EnviarResult"));
    EXPECT_EQ(response.members()[0]->flags, unsigned(Optional | Nillable));
}

// A registered enumeration whose members the contract has not given yet is still written, as a
// text restriction documented as waiting, like a complex type without members; one with members
// lists them.
TEST(WsdlWriter, EveryRegisteredEnumerationIsWritten) {
    auto& invoke = InvokeRegistry::instance();
    auto& types = RemotableTypeRegistry::instance();
    const QString owner = QStringLiteral("IEnumeracoes");
    const InterfaceInfo& iface = invoke.registerInterface(
        owner, QStringLiteral("{0-2}"), QStringLiteral("urn:test:port/"), QStringLiteral("utf-8"));
    // The first pass registers Pendente, marked pending and without members; the second registers
    // Conhecida with two.
    for (const bool known : {false, true}) {
        auto e = std::make_unique<EnumInfo>();
        e->owner = owner;
        e->name = known ? QStringLiteral("Conhecida") : QStringLiteral("Pendente");
        e->ns = QStringLiteral("urn:test:enumerations");
        if (known)
            e->members = QStringList{QStringLiteral("Sim"), QStringLiteral("Nao")};
        e->pending = !known;
        types.registerEnumeration(std::move(e));
    }
    const QString wsdl = QString::fromUtf8(WsdlWriter(invoke, types).write(iface));
    const QString note = WsdlWriter::kPendingNote;
    // The \s* between tags keeps the match independent of indentation. The note is escaped so that
    // punctuation in it is matched literally and not as pattern syntax.
    const QRegularExpression pending(
        QStringLiteral("<xs:simpleType name=\"Pendente\">\\s*<xs:annotation>\\s*"
                       "<xs:documentation>%1</xs:documentation>\\s*</xs:annotation>\\s*"
                       "<xs:restriction base=\"xs:string\"/>\\s*</xs:simpleType>")
            .arg(QRegularExpression::escape(note)));
    EXPECT_TRUE(pending.match(wsdl).hasMatch()) << wsdl.toStdString();
    // No annotation may stand between the type and its restriction here, and the values must
    // follow in the order they were given. The pattern stops after the second value and says
    // nothing of the closing tags.
    const QRegularExpression known(
        QStringLiteral("<xs:simpleType name=\"Conhecida\">\\s*<xs:restriction "
                       "base=\"xs:string\">\\s*<xs:enumeration value=\"Sim\"/>\\s*"
                       "<xs:enumeration value=\"Nao\"/>"));
    EXPECT_TRUE(known.match(wsdl).hasMatch()) << wsdl.toStdString();
    // A pending enumeration still gets its global element, so references to it by element name
    // resolve.
    EXPECT_TRUE(wsdl.contains(QStringLiteral("<xs:element name=\"Pendente\"")));
}

} // namespace
