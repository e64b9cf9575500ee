/*
 * Turns one constant contract table into registrations with InvokeRegistry and
 * RemotableTypeRegistry. A Loader first builds the binding's types as objects it owns and files
 * them by name in types_, then registers the interface by looking up the names in its signatures,
 * and last moves the type objects into the type registry. References between types are raw
 * pointers, which hold because the objects stay on the heap while their ownership moves. A table
 * fault never stops the run: the entry concerned is skipped or left incomplete, and a line goes to
 * the problem list shared by the bindings.
 */
#include "services/BindingLoader.h"

#include "platform/soap/InvokeRegistry.h"
#include "platform/soap/RemotableTypeRegistry.h"
#include "services/Enumerations.h"
#include "services/Namespaces.h"

#include <QHash>

#include <memory>
#include <vector>

namespace pendrec::services {

using namespace soap;

namespace {

// A static inside a function is made on first use. The bindings register during static
// initialization, whose order across source files is not fixed, so a list at namespace scope might
// not exist yet.
QStringList& problemList() {
    static QStringList list;
    return list;
}

// Repeated blanks yield no empty names, and an empty text yields an empty list, so a table field
// left empty simply registers nothing.
QStringList words(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// "name:type" pairs.
std::vector<std::pair<QString, QString>> pairs(const char* text) {
    std::vector<std::pair<QString, QString>> result;
    for (const QString& w : words(text)) {
        // "arquivo:StreamBody" gives "arquivo" and "StreamBody". Without a colon the whole word
        // becomes the name, since left(-1) returns everything, and the type stays empty.
        const qsizetype colon = w.indexOf(u':');
        result.emplace_back(w.left(colon), colon < 0 ? QString() : w.mid(colon + 1));
    }
    return result;
}

// Flags of a data member by what it holds: text, arrays and nested objects optional and
// nillable; the other kinds optional only.
unsigned memberFlags(Kind kind) {
    switch (kind) {
    case Kind::Text:
    case Kind::Array:
    case Kind::Object:
        return Optional | Nillable;
    default:
        return Optional;
    }
}

// Flags of an operation parameter: text, objects and arrays nillable; enumerations, streams and
// the remaining simple kinds keep the runtime's defaults.
unsigned paramFlags(Kind kind) {
    switch (kind) {
    case Kind::Text:
    case Kind::Array:
    case Kind::Object:
        return Nillable;
    default:
        return NoFlags;
    }
}

// Good for one run only, because registerTypes() empties the vectors. It keeps a reference to the
// contract, which must outlive it.
class Loader {
public:
    explicit Loader(const BindingContract& c)
        : c_(c), owner_(QString::fromLatin1(c.interfaceName)) {}

    // Types come first because the signatures resolve against them. registerTypes() comes last
    // because it leaves null pointers in classes_, which findOwnClass() would dereference.
    void run() {
        buildTypes();
        registerInterface();
        registerTypes();
    }

private:
    // The list is common to the bindings, so each line starts with the interface name, as in
    // "ICTe: unknown type X".
    void problem(const QString& what) { problemList() << owner_ + QStringLiteral(": ") + what; }

    // Files the class under its name and keeps ownership in classes_. On a duplicate name the
    // newer class replaces the older in types_, but both stay in classes_ and both are registered.
    ClassInfo* newClass(const QString& name, const QString& nsValue, bool pending) {
        auto c = std::make_unique<ClassInfo>();
        c->owner = owner_;
        c->name = name;
        c->ns = nsValue;
        c->pending = pending;
        // Taken before the move, after which c is null.
        ClassInfo* raw = c.get();
        classes_.push_back(std::move(c));
        if (types_.contains(name))
            problem(QStringLiteral("type %1 listed twice").arg(name));
        TypeRef ref;
        ref.kind = Kind::Object;
        ref.objectClass = raw;
        types_.insert(name, ref);
        return raw;
    }

    // Simple names are tried first, so a type of the binding cannot take the place of "string" or
    // "int". On failure the fault is recorded and *ref is left as it was; callers then leave out
    // whatever needed the type.
    bool resolve(const QString& name, TypeRef* ref) {
        Kind simple;
        if (simpleKind(name, &simple)) {
            *ref = TypeRef{};
            ref->kind = simple;
            return true;
        }
        const auto it = types_.constFind(name);
        if (it == types_.cend()) {
            problem(QStringLiteral("unknown type %1").arg(name));
            return false;
        }
        *ref = *it;
        return true;
    }

    // Accepts null so that the result of findOwnClass() can be passed straight in; that method has
    // already recorded the fault. A member whose type does not resolve is left out, and the others
    // keep their order.
    void addMember(ClassInfo* cls, const QString& name, const QString& typeName) {
        if (!cls)
            return;
        TypeRef type;
        if (!resolve(typeName, &type))
            return;
        cls->ownMembers.push_back(MemberInfo{name, type, memberFlags(type.kind), {}});
    }

    // The order carries the dependencies: enumerations, the stream and classes go before the
    // arrays, which resolve their items, and the arrays before the members, since a page refers to
    // its array. An array of arrays would resolve only if the inner one is listed earlier.
    void buildTypes() {
        for (const QString& name : words(c_.enumerations)) {
            const EnumerationEntry* entry = findEnumeration(name.toStdString());
            if (!entry) {
                problem(QStringLiteral("enumeration %1 is not in the catalogue").arg(name));
                continue;
            }
            auto e = std::make_unique<EnumInfo>();
            e->owner = owner_;
            e->name = name;
            e->ns = enumerationsNs_;
            e->members = words(entry->members);
            // A catalogue entry without members is still registered, marked as waiting for the
            // contract.
            e->pending = e->members.isEmpty();
            TypeRef ref;
            ref.kind = Kind::Enumeration;
            ref.enumeration = e.get();
            types_.insert(name, ref);
            enums_.push_back(std::move(e));
        }
        // Without this flag a parameter of type "StreamBody" is recorded as an unknown type.
        if (c_.streamBody) {
            stream_ = std::make_unique<StreamInfo>();
            stream_->owner = owner_;
            stream_->name = QStringLiteral("StreamBody");
            stream_->ns = QString::fromLatin1(ns::kMessage);
            TypeRef ref;
            ref.kind = Kind::Stream;
            ref.stream = stream_.get();
            types_.insert(stream_->name, ref);
        }
        // Listed types start as pending. Pages and envelopes do not, since their members follow
        // the fixed patterns further down.
        for (const QString& name : words(c_.complexTypes))
            newClass(name, domainNs_, true);
        for (const Instantiation& p : c_.pages)
            newClass(QString::fromLatin1(p.name), servicesNs_, false);
        for (const Instantiation& e : c_.envelopes)
            newClass(QString::fromLatin1(e.name), servicesNs_, false);
        for (const QString& item : words(c_.arrays)) {
            TypeRef itemRef;
            // Skipping an array has a second effect: a page that refers to it fails to resolve as
            // well and records a fault of its own.
            if (!resolve(item, &itemRef))
                continue;
            auto a = std::make_unique<ArrayInfo>();
            a->owner = owner_;
            a->name = QStringLiteral("ArrayOf") + item;
            // Arrays live beside their items; arrays of simple values have a namespace of
            // their own.
            a->ns = itemRef.ns().isEmpty() ? QString::fromLatin1(ns::kArrays) : itemRef.ns();
            a->item = itemRef;
            a->itemName = item;
            TypeRef ref;
            ref.kind = Kind::Array;
            ref.array = a.get();
            types_.insert(a->name, ref);
            arrays_.push_back(std::move(a));
        }
        // Members, once every name of the binding is known.
        for (const TypeMembers& tm : c_.members) {
            ClassInfo* cls = findOwnClass(QString::fromLatin1(tm.type));
            if (!cls)
                continue;
            for (const auto& [name, type] : pairs(tm.members))
                addMember(cls, name, type);
        }
        // A page's item type must also be listed in the contract's arrays: the argument "CTe"
        // makes Itens an "ArrayOfCTe", which exists only if "CTe" stands there.
        for (const Instantiation& p : c_.pages) {
            ClassInfo* cls = findOwnClass(QString::fromLatin1(p.name));
            addMember(cls, QStringLiteral("Itens"),
                      QStringLiteral("ArrayOf") + QString::fromLatin1(p.argument));
            addMember(cls, QStringLiteral("NumeroTotalDeRegistro"), QStringLiteral("int"));
        }
        // Envelopes differ only in the type of Objeto: for RetornoOfstring it is a string, for an
        // envelope around a page it is that page's class.
        for (const Instantiation& e : c_.envelopes) {
            ClassInfo* cls = findOwnClass(QString::fromLatin1(e.name));
            addMember(cls, QStringLiteral("CodigoMensagem"), QStringLiteral("int"));
            addMember(cls, QStringLiteral("DataRetorno"), QStringLiteral("string"));
            addMember(cls, QStringLiteral("Mensagem"), QStringLiteral("string"));
            addMember(cls, QStringLiteral("Objeto"), QString::fromLatin1(e.argument));
            addMember(cls, QStringLiteral("Status"), QStringLiteral("boolean"));
        }
    }

    ClassInfo* findOwnClass(const QString& name) {
        for (const auto& c : classes_)
            if (c->name == name)
                return c.get();
        problem(QStringLiteral("members given for unknown type %1").arg(name));
        return nullptr;
    }

    // Null is an ordinary result, meaning that the contract has not given the operation's
    // signature yet, so no fault is recorded.
    const Signature* signature(const QString& operation) const {
        for (const Signature& s : c_.signatures)
            if (operation == QLatin1StringView(s.operation))
                return &s;
        return nullptr;
    }

    void registerInterface() {
        InvokeRegistry& reg = InvokeRegistry::instance();
        const QString portNs = QString::fromLatin1(ns::kPortType);
        InterfaceInfo& iface = reg.registerInterface(owner_, QString::fromLatin1(c_.identifier),
                                                     portNs, QStringLiteral("utf-8"));
        // The namespace and interface name are joined as they are, so any separator between them
        // has to be part of the constant. %operationName% is passed on literally.
        reg.registerDefaultSoapAction(iface, portNs + owner_ + QStringLiteral("/%operationName%"));
        reg.registerInvokeOptions(iface, Document);
        reg.registerInvokeOptions(iface, Literal);
        const QStringList operations = words(c_.operations);
        for (const QString& name : operations) {
            OperationInfo& op = reg.registerMethod(iface, name);
            // BuscarCTes gets the result element "BuscarCTesResult"; the calls below read that
            // name back from op.returnName.
            reg.registerReturnInfo(op, name + QStringLiteral("Result"), Optional | Nillable);
            // Every result element lives in the services' namespace and may be nil, whatever
            // its type; the type joins it once the contract gives it.
            reg.registerResultInfo(op, op.returnName, servicesNs_, Nillable);
            const Signature* sig = signature(name);
            if (!sig)
                continue;
            TypeRef result;
            // An empty result is tested for first, so it stays untyped without being recorded as a
            // fault. The parameters are registered in either case.
            if (*sig->result && resolve(QString::fromLatin1(sig->result), &result))
                reg.registerResultInfo(op, op.returnName, result, servicesNs_, Nillable);
            for (const auto& [param, typeName] : pairs(sig->params)) {
                TypeRef type;
                if (!resolve(typeName, &type))
                    continue;
                reg.registerParamInfo(op, ParamInfo{param, type, paramFlags(type.kind), type.ns()});
            }
        }
        // The loop above starts from the listed operations and would pass over a signature whose
        // name matches none of them, such as a misspelt one.
        for (const Signature& s : c_.signatures)
            if (!operations.contains(QLatin1StringView(s.operation)))
                problem(QStringLiteral("signature of unknown operation %1")
                            .arg(QLatin1StringView(s.operation)));
    }

    // Hands the built objects to the registry, which leaves null pointers in the vectors. The
    // references between types go on pointing at the same objects, so the registry has to keep
    // them alive.
    void registerTypes() {
        RemotableTypeRegistry& reg = RemotableTypeRegistry::instance();
        for (auto& a : arrays_)
            reg.registerArray(std::move(a));
        for (auto& e : enums_)
            reg.registerEnumeration(std::move(e));
        if (stream_)
            reg.registerStream(std::move(stream_));
        std::vector<const ClassInfo*> registered;
        // Each class is registered twice under the same name and namespace: first the type with
        // its members, then an element without own members whose parent is that type. The
        // element's fields are copied before c is moved away, since c is null afterwards.
        for (auto& c : classes_) {
            auto element = std::make_unique<ClassInfo>();
            element->owner = c->owner;
            element->name = c->name;
            element->ns = c->ns;
            element->pending = c->pending;
            const ClassInfo* typeClass = reg.registerClass(std::move(c));
            element->parent = typeClass;
            reg.registerClass(std::move(element));
            registered.push_back(typeClass);
        }
        // Works from the pointers the registry returned, as classes_ is spent by now. For a page
        // of CTe, the member Itens gets the item name "CTe".
        for (const ClassInfo* cls : registered)
            for (const MemberInfo& m : cls->ownMembers)
                if (m.type.kind == Kind::Array)
                    reg.registerArrayItemName(*cls, m.name, m.type.array->itemName);
    }

    const BindingContract& c_;
    QString owner_;
    // One copy each, shared by every entry.
    const QString domainNs_ = QString::fromLatin1(ns::kDomain);
    const QString servicesNs_ = QString::fromLatin1(ns::kServices);
    const QString enumerationsNs_ = QString::fromLatin1(ns::kEnumerations);
    // Holds raw pointers into the objects owned by the vectors and stream_ below.
    QHash<QString, TypeRef> types_;
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::vector<std::unique_ptr<ArrayInfo>> arrays_;
    std::vector<std::unique_ptr<EnumInfo>> enums_;
    std::unique_ptr<StreamInfo> stream_;
};

} // namespace

// The result is constantly true and says nothing about faults, which are in problems(). Having a
// value lets a constant at namespace scope make the call from its initializer.
bool BindingLoader::registerBinding(const BindingContract& contract) {
    Loader(contract).run();
    return true;
}

// Refers to the live list, so bindings registered later still add to what a caller holds.
const QStringList& BindingLoader::problems() {
    return problemList();
}

} // namespace pendrec::services
