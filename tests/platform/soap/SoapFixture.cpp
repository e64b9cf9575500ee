/*
 * Builds the type descriptions of a small order contract and puts them in the process-wide
 * RemotableTypeRegistry. Registration runs from the leaves up: the enumeration and the item class
 * first, then the two arrays, then the order class whose members point at them, and last a class
 * derived from the order. The first call of testContract() runs build(); later calls hand out the
 * same pointers, so tests share one set of descriptions.
 */
#include "SoapFixture.h"

#include "platform/soap/RemotableTypeRegistry.h"

#include <memory>

using namespace pendrec::soap;

namespace soaptest {

namespace {

// Sets the kind alone. For Enumeration, Object and Array the caller must still fill in the
// matching pointer, as the Ref variables in build() do.
TypeRef simple(Kind kind) {
    TypeRef t;
    t.kind = kind;
    return t;
}

TestContract build() {
    RemotableTypeRegistry& reg = RemotableTypeRegistry::instance();
    TestContract tc{};

    auto colour = std::make_unique<EnumInfo>();
    colour->owner = kOwner;
    colour->name = QStringLiteral("Cor");
    colour->ns = kNs;
    colour->members = {QStringLiteral("Azul"), QStringLiteral("Verde")};
    tc.colour = reg.registerEnumeration(std::move(colour));

    auto item = std::make_unique<ClassInfo>();
    item->owner = kOwner;
    item->name = QStringLiteral("Item");
    item->ns = kNs;
    item->ownMembers = {{QStringLiteral("Nome"), simple(Kind::Text), Optional | Nillable, {}},
                        {QStringLiteral("Codigo"), simple(Kind::Integer), Optional, {}}};
    tc.item = reg.registerClass(std::move(item));

    auto items = std::make_unique<ArrayInfo>();
    items->owner = kOwner;
    items->name = QStringLiteral("ArrayOfItem");
    items->ns = kNs;
    items->item.kind = Kind::Object;
    // Needs the pointer that registerClass() returned, so the item class has to be registered
    // before this array.
    items->item.objectClass = tc.item;
    items->itemName = QStringLiteral("Item");
    const ArrayInfo* itemArray = reg.registerArray(std::move(items));

    auto strings = std::make_unique<ArrayInfo>();
    strings->owner = kOwner;
    strings->name = QStringLiteral("ArrayOfstring");
    strings->ns = kArraysNs;
    strings->item = simple(Kind::Text);
    strings->itemName = QStringLiteral("string");
    const ArrayInfo* stringArray = reg.registerArray(std::move(strings));

    TypeRef colourRef = simple(Kind::Enumeration);
    colourRef.enumeration = tc.colour;
    TypeRef itemRef = simple(Kind::Object);
    itemRef.objectClass = tc.item;
    TypeRef itemsRef = simple(Kind::Array);
    itemsRef.array = itemArray;
    TypeRef stringsRef = simple(Kind::Array);
    stringsRef.array = stringArray;

    auto order = std::make_unique<ClassInfo>();
    order->owner = kOwner;
    order->name = QStringLiteral("Pedido");
    order->ns = kNs;
    // Text, object and array members are Optional and Nillable, value kinds and the stream are
    // Optional only, and Chave alone carries no flags, which gives tests three flag combinations
    // to tell apart.
    order->ownMembers = {
        {QStringLiteral("Numero"), simple(Kind::Integer), Optional, {}},
        {QStringLiteral("Total"), simple(Kind::Long), Optional, {}},
        {QStringLiteral("Descricao"), simple(Kind::Text), Optional | Nillable, {}},
        {QStringLiteral("Ativo"), simple(Kind::Boolean), Optional, {}},
        {QStringLiteral("Peso"), simple(Kind::Double), Optional, {}},
        {QStringLiteral("Valor"), simple(Kind::Decimal), Optional, {}},
        {QStringLiteral("Emissao"), simple(Kind::DateTime), Optional, {}},
        {QStringLiteral("Cor"), colourRef, Optional, {}},
        {QStringLiteral("Cliente"), itemRef, Optional | Nillable, {}},
        {QStringLiteral("Itens"), itemsRef, Optional | Nillable, {}},
        {QStringLiteral("Codigos"), stringsRef, Optional | Nillable, {}},
        {QStringLiteral("Anexo"), simple(Kind::Stream), Optional, {}},
        {QStringLiteral("Chave"), simple(Kind::Text), NoFlags, {}},
    };
    tc.order = reg.registerClass(std::move(order));
    // The names repeat the itemName of the arrays above, and the calls need the registered order
    // class, so they follow registerClass().
    reg.registerArrayItemName(*tc.order, u"Itens", QStringLiteral("Item"));
    reg.registerArrayItemName(*tc.order, u"Codigos", QStringLiteral("string"));

    auto element = std::make_unique<ClassInfo>();
    element->owner = kOwner;
    element->name = QStringLiteral("Pedido");
    element->ns = kNs;
    // Shares name and namespace with its parent and has no members of its own; the parent link
    // tells the two apart.
    element->parent = tc.order;
    tc.orderElement = reg.registerClass(std::move(element));
    return tc;
}

} // namespace

const TestContract& testContract() {
    // A local static is initialised once even when threads race here, so the names are not
    // registered a second time.
    static const TestContract tc = build();
    return tc;
}

} // namespace soaptest
