// What the four bindings leave in the registries when the binary has loaded: interfaces,
// operations with their flags, the typical operations' exact parameters, both classes of every
// complex type, per-binding copies, envelopes, pages and enumerations.

#include "host/Lifecycle.h"
#include "platform/soap/InvokeRegistry.h"
#include "platform/soap/RemotableTypeRegistry.h"
#include "services/BindingContract.h"
#include "services/BindingLoader.h"
#include "services/Enumerations.h"

#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::soap;

namespace {

// The namespaces written out, not taken from the bindings' own table of them.
const QString kServicesNs = QStringLiteral("urn:freight-platform:contract-pending:services");
const QString kDomainNs = QStringLiteral("urn:freight-platform:contract-pending:domain");
const QString kEnumNs = QStringLiteral("urn:freight-platform:contract-pending:enumerations");
const QString kMessageNs = QStringLiteral("http://schemas.microsoft.com/Message");

// Throws instead of returning null, so callers can use the reference straight away; GoogleTest
// reports the exception as a failure of the running test alone. The reference is to the registry's
// own entry, not a copy, which lets the identifier check below compare addresses.
const InterfaceInfo& iface(const char* name) {
    const InterfaceInfo* i = InvokeRegistry::instance().find(QString::fromLatin1(name));
    if (!i)
        throw std::runtime_error(std::string(name) + " not registered");
    return *i;
}

TEST(Bindings, TablesAreSound) {
    // The problems are joined one per line into the failure message, so a single run shows the
    // whole list.
    EXPECT_TRUE(services::BindingLoader::problems().isEmpty())
        << services::BindingLoader::problems().join(u'\n').toStdString();
}

// Registration is part of loading: it does not wait for the exports' deferred start-up.
TEST(Bindings, FourInterfacesKnownAfterLoad) {
    // Holds only while nothing in this process has run the host's start-up. A test that starts the
    // host earlier in the same process would make this line fail.
    EXPECT_FALSE(host::startedUp());
    struct Case {
        const char* name;
        const char* identifier;
        // Exact number of operations. Together with the first and last names it pins the size and
        // both ends of the list; the names between are checked for uniqueness and result naming
        // only.
        int operations;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"ICargas", "{84AE44A1-D31A-3469-0250-07F89224BC94}", 101, "GerarEncaixeRetira",
         "AtualizarPrevisaoEntrega"},
        {"INFe", "{962A44B6-80C1-3A54-84D7-09A893F36BCC}", 34, "BuscarNotasFiscaisVinculadas",
         "VincularNotaFiscal"},
        {"IMDFe", "{5C66A51F-2581-396D-29FE-2EF0CA825275}", 11, "BuscarMDFes",
         "AtualizarSituacaoMDFeAquaviario"},
        {"ICTe", "{34419398-8DEB-8BCA-3692-08ABF2F5E622}", 42, "BuscarAverbacaoCTes", "EnviarCTe"},
    };
    // Exactly four, so an additional interface registered by accident fails here although the loop
    // would never look at it.
    EXPECT_EQ(InvokeRegistry::instance().interfaces().size(), 4u);
    int resultElements = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InterfaceInfo& i = iface(c.name);
        EXPECT_EQ(i.identifier, QString::fromLatin1(c.identifier));
        // Compares addresses: the lookup by identifier must lead to the same entry as the lookup
        // by name, not to an equal second one.
        EXPECT_EQ(InvokeRegistry::instance().findByIdentifier(i.identifier), &i);
        EXPECT_EQ(i.ns, QStringLiteral("http://tempuri.org/"));
        EXPECT_EQ(i.encoding, QStringLiteral("utf-8"));
        EXPECT_EQ(i.soapActionPattern, QStringLiteral("http://tempuri.org/%1/%operationName%")
                                           .arg(QString::fromLatin1(c.name)));
        // Equality rather than a bit test, so an option beyond these two fails as well. The cast
        // gives both sides of the comparison the same type.
        EXPECT_EQ(i.options, unsigned(Document | Literal));
        // Fatal, because front() and back() below need a list that is not empty. It ends the whole
        // test, so the interfaces after a mismatch are not examined in that run.
        ASSERT_EQ(int(i.operations.size()), c.operations);
        EXPECT_EQ(i.operations.front().name, QString::fromLatin1(c.first));
        EXPECT_EQ(i.operations.back().name, QString::fromLatin1(c.last));
        EXPECT_EQ(i.soapAction(i.operations.back()),
                  QStringLiteral("http://tempuri.org/%1/%2")
                      .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.last)));
        // Repeated names collapse in the set, so its size reaches the operation count only if each
        // name occurs once.
        QSet<QString> names;
        for (const OperationInfo& op : i.operations) {
            SCOPED_TRACE(op.name.toStdString());
            names.insert(op.name);
            EXPECT_EQ(op.returnName, op.name + QStringLiteral("Result"));
            EXPECT_EQ(op.returnFlags, unsigned(Optional | Nillable));
            // The result element, known or still waiting for its type.
            EXPECT_EQ(op.resultName, op.returnName);
            EXPECT_EQ(op.resultNs, kServicesNs);
            EXPECT_EQ(op.resultFlags, unsigned(Nillable));
            // Counted over the four interfaces: 101 + 34 + 11 + 42 = 188. The total below
            // therefore changes whenever an operation is added to or removed from a binding.
            resultElements += op.resultNs == kServicesNs ? 1 : 0;
        }
        EXPECT_EQ(int(names.size()), c.operations);
    }
    EXPECT_EQ(resultElements, 188);
}

// The plug-in carries the bindings' start-up code, which the loader runs before dlopen returns.
TEST(Bindings, PluginRunsTheRegistrationsAtLoad) {
    // Error text goes into the same pipe, so when nm cannot read the plug-in its message ends up
    // in the assertion's output.
    const std::string cmd = std::string("nm -C ") + PENDREC_PLUGIN + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[4096];
    // Reads until fread returns 0. The pipe has to be drained before pclose, which waits for nm to
    // end; nm could not finish while blocked on a full pipe.
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << out;
    // _GLOBAL__sub_I_ is the prefix compilers such as GCC give the function that runs a source
    // file's static initialisers. The name is a local symbol, so the test needs a plug-in that has
    // kept its symbol table.
    for (const char* unit :
         {"CargasBinding.cpp", "NFeBinding.cpp", "MDFeBinding.cpp", "CTeBinding.cpp"})
        EXPECT_NE(out.find(std::string("_GLOBAL__sub_I_") + unit), std::string::npos) << unit;
}

// One expected parameter. The namespace is left empty for the XML Schema built-ins such as int and
// string, and QString's comparison treats a null and an empty string as equal.
struct Param {
    const char* name;
    const char* type;
    unsigned flags;
    QString ns;
};

TEST(Bindings, TypicalOperationsHaveExactlyTheirParameters) {
    struct Case {
        const char* iface;
        const char* operation;
        std::vector<Param> params;
        const char* result; // empty: waiting for the contract
    };
    // In these rows strings and the complex type Protocolos are Nillable, while int, dateTime,
    // enumerations and the stream body carry no flag at all. A parameter without flags must be
    // present and have a value.
    const std::vector<Case> cases = {
        {"ICTe",
         "BuscarCTes",
         {{"protocolo", "Protocolos", Nillable, kDomainNs},
          {"tipoDocumentoRetorno", "TipoDocumentoRetorno", NoFlags, kEnumNs},
          {"inicio", "int", NoFlags, {}},
          {"limite", "int", NoFlags, {}}},
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe",
         "EnviarArquivoXMLCTe",
         {{"arquivo", "StreamBody", NoFlags, kMessageNs}},
         "RetornoOfstring"},
        {"ICTe",
         "ConfirmarPagamentoCTe",
         {{"protocoloCTe", "int", NoFlags, {}},
          {"dataPagamento", "string", Nillable, {}},
          {"observacao", "string", Nillable, {}}},
         "RetornoOfboolean"},
        {"IMDFe",
         "BuscarMDFesPorPeriodo",
         {{"dataInicial", "string", Nillable, {}},
          {"dataFinal", "string", Nillable, {}},
          {"tipoDocumentoRetorno", "TipoDocumentoRetorno", NoFlags, kEnumNs},
          {"inicio", "int", NoFlags, {}},
          {"limite", "int", NoFlags, {}}},
         ""},
        {"IMDFe",
         "AtualizarSituacaoMDFeAquaviario",
         {{"chaveMDFe", "string", Nillable, {}},
          {"statusMDFe", "StatusMDFe", NoFlags, kEnumNs},
          {"protocolo", "string", Nillable, {}},
          {"dataEvento", "dateTime", NoFlags, {}},
          {"mensagemRetornoSefaz", "string", Nillable, {}},
          {"motivo", "string", Nillable, {}}},
         "RetornoOfboolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const OperationInfo* op = iface(c.iface).operation(QString::fromLatin1(c.operation));
        ASSERT_TRUE(op);
        ASSERT_TRUE(op->paramsKnown);
        // Fatal, because the loop indexes both lists with the same i. Comparing by position also
        // makes the order of the parameters part of the test.
        ASSERT_EQ(op->params.size(), c.params.size());
        for (size_t i = 0; i < c.params.size(); ++i) {
            SCOPED_TRACE(c.params[i].name);
            EXPECT_EQ(op->params[i].name, QLatin1String(c.params[i].name));
            EXPECT_EQ(op->params[i].type.name(), QLatin1String(c.params[i].type));
            EXPECT_EQ(op->params[i].flags, c.params[i].flags);
            EXPECT_EQ(op->params[i].ns, c.params[i].ns);
        }
        // An empty result string has its terminator as first character, so the row expects
        // resultKnown to be false, as for BuscarMDFesPorPeriodo. The type's name is then not
        // compared, there being no type yet.
        EXPECT_EQ(op->resultKnown, *c.result != 0);
        if (op->resultKnown)
            EXPECT_EQ(op->result.name(), QString::fromLatin1(c.result));
    }
}

TEST(Bindings, EveryComplexTypeHasItsTypeClassAndElementClass) {
    const auto& reg = RemotableTypeRegistry::instance();
    struct Case {
        const char* owner;
        int listed; // the binding's own list, besides envelopes and pages
    };
    for (const Case& c :
         {Case{"ICargas", 177}, Case{"INFe", 70}, Case{"IMDFe", 39}, Case{"ICTe", 94}}) {
        SCOPED_TRACE(c.owner);
        const QString owner = QString::fromLatin1(c.owner);
        int typeClasses = 0, domain = 0;
        for (const ClassInfo* cls : reg.classes(owner)) {
            // The element classes sit in the same list as the type classes. They are skipped here
            // and reached through the type class they belong to.
            if (cls->isElementClass())
                continue;
            ++typeClasses;
            // Counts only types in the domain namespace, which is what the listed figures refer
            // to. A type such as RetornoOfboolean, in the services namespace, adds to typeClasses
            // but not to this count.
            domain += cls->ns == kDomainNs ? 1 : 0;
            const ClassInfo* element = reg.findElementClass(cls->name, cls->ns, owner);
            ASSERT_TRUE(element) << cls->name.toStdString();
            // The element class derives from precisely this type class and adds no members, so
            // both describe the same content under the same name.
            EXPECT_EQ(element->parent, cls);
            EXPECT_TRUE(element->ownMembers.empty());
            // Type class and element class share name, namespace and owner. findClass must still
            // return the type class, and only findElementClass the other.
            EXPECT_EQ(reg.findClass(cls->name, cls->ns, owner), cls);
        }
        EXPECT_EQ(domain, c.listed);
        // Each type class was just shown to have an element class. A total of exactly twice their
        // number then rules out element classes left over without a type.
        EXPECT_EQ(int(reg.classes(owner).size()), 2 * typeClasses);
    }
}

// A type shared by the services is registered once per binding, each its own entry.
TEST(Bindings, SharedTypesAreRegisteredOncePerBinding) {
    const auto& reg = RemotableTypeRegistry::instance();
    // Holds addresses, so bindings sharing one entry would collapse and leave fewer than four.
    QSet<const ClassInfo*> copies;
    for (const char* owner : {"ICargas", "INFe", "IMDFe", "ICTe"}) {
        const ClassInfo* endereco =
            reg.findClass(u"Endereco", kDomainNs, QString::fromLatin1(owner));
        ASSERT_TRUE(endereco) << owner;
        copies.insert(endereco);
    }
    EXPECT_EQ(copies.size(), 4);
    // 97 operations return RetornoOfboolean, more than the other three services hold: the
    // loads service has it too.
    for (const char16_t* owner : {u"ICargas", u"ICTe", u"IMDFe"}) {
        const ClassInfo* envelope = reg.findClass(u"RetornoOfboolean", kServicesNs, owner);
        ASSERT_TRUE(envelope) << QString::fromUtf16(owner).toStdString();
        // In the envelope of a boolean result, Objeto is the value itself and not an object.
        EXPECT_EQ(envelope->member(u"Objeto")->type.kind, Kind::Boolean);
        EXPECT_TRUE(reg.findElementClass(u"RetornoOfboolean", kServicesNs, owner));
    }
    // Same name and namespace, different owner: the two lookups must give separate entries.
    EXPECT_NE(reg.findClass(u"RetornoOfboolean", kServicesNs, u"ICTe"),
              reg.findClass(u"RetornoOfboolean", kServicesNs, u"IMDFe"));
}

TEST(Bindings, EnvelopesAndPagesHaveTheirMembers) {
    const auto& reg = RemotableTypeRegistry::instance();
    const ClassInfo* envelope =
        reg.findClass(u"RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU", kServicesNs, u"ICTe");
    ASSERT_TRUE(envelope);
    QStringList names;
    for (const MemberInfo* m : envelope->members())
        names << m->name;
    // Compares order as well as content; the five members come in alphabetical order.
    EXPECT_EQ(names,
              QStringList({"CodigoMensagem", "DataRetorno", "Mensagem", "Objeto", "Status"}));
    EXPECT_EQ(envelope->member(u"CodigoMensagem")->type.kind, Kind::Integer);
    // The integer may be left out but not sent as nil, whereas the string Mensagem below allows
    // both.
    EXPECT_EQ(envelope->member(u"CodigoMensagem")->flags, unsigned(Optional));
    EXPECT_EQ(envelope->member(u"Mensagem")->flags, unsigned(Optional | Nillable));
    EXPECT_EQ(envelope->member(u"Status")->type.kind, Kind::Boolean);
    const MemberInfo* objeto = envelope->member(u"Objeto");
    // Fatal, because the next line follows objectClass, which has a meaning only for a member of
    // kind Object.
    ASSERT_EQ(objeto->type.kind, Kind::Object);
    const ClassInfo* page = objeto->type.objectClass;
    EXPECT_EQ(page->name, QStringLiteral("PaginacaoOfCTepIzbOyUQ"));
    const MemberInfo* itens = page->member(u"Itens");
    ASSERT_TRUE(itens);
    EXPECT_EQ(itens->type.name(), QStringLiteral("ArrayOfCTe"));
    EXPECT_EQ(itens->itemName, QStringLiteral("CTe"));
    // Follows envelope, Objeto, page and Itens down to the item class, which must be the very CTe
    // registered for ICTe and not another binding's copy.
    EXPECT_EQ(itens->type.array->item.objectClass, reg.findClass(u"CTe", kDomainNs, u"ICTe"));
    EXPECT_EQ(page->member(u"NumeroTotalDeRegistro")->type.kind, Kind::Integer);
    const ClassInfo* boolEnvelope = reg.findClass(u"RetornoOfboolean", kServicesNs, u"ICTe");
    EXPECT_EQ(boolEnvelope->member(u"Objeto")->type.kind, Kind::Boolean);
    EXPECT_EQ(boolEnvelope->member(u"Objeto")->flags, unsigned(Optional));
}

TEST(Bindings, EnumerationCatalogueAndRegisteredMembers) {
    // Counts distinct names: an enumeration entered twice in the catalogue would not raise the
    // figure.
    QSet<QString> names;
    for (const auto& e : services::enumerationCatalogue())
        names.insert(QString::fromLatin1(e.name));
    EXPECT_EQ(names.size(), 105);
    struct Case {
        const char* name;
        const char* members;
    };
    // The catalogue keeps the members as one string separated by single spaces. It is compared
    // whole, so order and spacing count, and each continued literal needs its trailing space.
    const Case cases[] = {
        {"TipoDocumentoRetorno", "Nenhum PDF XML Todos"},
        {"StatusMDFe", "Todos EmDigitacao Pendente Enviado Autorizado EmEncerramento Encerrado "
                       "EmCancelamento Cancelado Rejeicao EmitidoContingencia "
                       "AguardandoCompraValePedagio EventoInclusaoMotoristaEnviado"},
        {"FormaAverbacaoCTE", "Definitiva Provisoria"},
    };
    for (const Case& c : cases) {
        const auto* e = services::findEnumeration(c.name);
        ASSERT_TRUE(e) << c.name;
        EXPECT_STREQ(e->members, c.members);
    }
    const EnumInfo* status =
        RemotableTypeRegistry::instance().findEnumeration(u"StatusMDFe", kEnumNs, u"IMDFe");
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->pending);
    // The registry holds the members as a list. Thirteen entries with the right last one show that
    // the catalogue's string was split completely.
    EXPECT_EQ(status->members.size(), 13);
    EXPECT_EQ(status->members.back(), QStringLiteral("EventoInclusaoMotoristaEnviado"));
}

// The published figures that `pendrec-soap list` measures the registrations against.
TEST(Bindings, PublishedCountsOfTheContracts) {
    struct Case {
        const char* name;
        int operations, complexTypes, arrays, enumerations;
    };
    const Case cases[] = {
        {"ICargas", 101, 234, 89, 91},
        {"INFe", 34, 87, 29, 50},
        {"IMDFe", 11, 47, 16, 32},
        {"ICTe", 42, 119, 48, 62},
    };
    // The contracts are matched with the cases by index, so their order is part of the
    // expectation: ICargas, INFe, IMDFe, ICTe.
    const auto contracts = services::bindingContracts();
    ASSERT_EQ(contracts.size(), std::size(cases));
    for (std::size_t i = 0; i < contracts.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const services::PublishedCounts& p = contracts[i]->published;
        EXPECT_STREQ(contracts[i]->interfaceName, c.name);
        EXPECT_EQ(p.operations, c.operations);
        EXPECT_EQ(p.complexTypes, c.complexTypes);
        EXPECT_EQ(p.arrays, c.arrays);
        EXPECT_EQ(p.enumerations, c.enumerations);
        // Only the operations are also held against the registry. The other figures are those of
        // the published contract and may exceed what is registered: ICTe publishes 119 complex
        // types, and its binding lists 94 domain types.
        EXPECT_EQ(int(iface(c.name).operations.size()), c.operations);
    }
}

// FormaAverbacaoCTE, whose members the contract gives, is registered once: by the CT-e service.
TEST(Bindings, FormaAverbacaoCteBelongsToTheCteService) {
    const auto& reg = RemotableTypeRegistry::instance();
    const EnumInfo* forma = reg.findEnumeration(u"FormaAverbacaoCTE", kEnumNs, u"ICTe");
    ASSERT_TRUE(forma);
    EXPECT_FALSE(forma->pending);
    EXPECT_EQ(forma->members, QStringList({"Definitiva", "Provisoria"}));
    // The lookup is limited to one owner, so ICTe's entry must not show up when another service is
    // asked for it.
    for (const char16_t* other : {u"ICargas", u"INFe", u"IMDFe"})
        EXPECT_FALSE(reg.findEnumeration(u"FormaAverbacaoCTE", kEnumNs, other));
}

TEST(Bindings, StreamBodyRegisteredByTheThreeDocumentServices) {
    const auto& reg = RemotableTypeRegistry::instance();
    for (const char* owner : {"INFe", "IMDFe", "ICTe"}) {
        const auto streams = reg.streams(QString::fromLatin1(owner));
        // Exactly one per service, and fatal because the element is read next.
        ASSERT_EQ(streams.size(), 1u) << owner;
        EXPECT_EQ(streams[0]->name, QStringLiteral("StreamBody"));
        EXPECT_EQ(streams[0]->ns, kMessageNs);
    }
    EXPECT_TRUE(reg.streams(u"ICargas").empty());
}

} // namespace
