// pendrec-soap's WSDL of each binding judged by xmllint: well-formed, its schemas compile, and
// the typical operations' messages, written by the data objects, validate against them.

#include "platform/soap/InvokeRegistry.h"
#include "platform/soap/RemotableTypeRegistry.h"
#include "platform/soap/SoapEnvelope.h"
#include "platform/soap/XsDateTime.h"
#include "services/Namespaces.h"
#include "tests/data/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::soap;

namespace {

// Outcome of a command. A status of -1 stands for a command that could not be started or did not
// exit normally, which no exit code can be mistaken for.
struct Shell {
    int status;
    std::string output;
};

// Runs the command through the shell and waits for it. The redirection is added at the very end,
// so error text goes wherever standard output points by then.
Shell run(const QString& command) {
    const std::string cmd = (command + QStringLiteral(" 2>&1")).toStdString();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return {-1, "popen failed"};
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    // Only after the output has been read to its end: pclose waits for the child, which could be
    // blocked on a full pipe. The result is a wait status, and the exit code has to be taken out
    // of it.
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Keeps the shell from splitting a path at spaces or expanding characters in it. The path itself
// must not contain a single quote, which would end the quoting.
QString quoted(const QString& path) {
    return u'\'' + path + u'\'';
}

// True only if every byte was accepted. Opening for writing truncates, so a path can be used
// again, and the file is closed on return, before another program reads it.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Cuts the WSDL's schemas out as files of their own, each import pointing at the file of its
// namespace, and writes main.xsd importing them all. Returns main.xsd's path.
QString splitSchemas(const QString& wsdl, const QDir& dir) {
    // The lazy match stops at the first closing tag, so each schema becomes a match of its own; a
    // greedy one would take everything from the first schema to the last as one. The dot has to
    // match newlines because a schema spans lines.
    static const QRegularExpression schemaRe(QStringLiteral("<xs:schema .*?</xs:schema>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression targetRe(QStringLiteral("targetNamespace=\"([^\"]*)\""));
    QStringList bodies;
    QHash<QString, QString> files;
    for (auto it = schemaRe.globalMatch(wsdl); it.hasNext();) {
        const QString body = it.next().captured(0);
        const QString ns = targetRe.match(body).captured(1);
        // The number is the index the body is about to get, so the first schema is schema0.xsd and
        // the loop below writes it under that same name. The map keeps one file per target
        // namespace.
        files.insert(ns, QStringLiteral("schema%1.xsd").arg(bodies.size()));
        bodies << body;
    }
    QString main = QStringLiteral("<?xml version=\"1.0\"?>\n<xs:schema "
                                  "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n");
    // A second pass, because a schema may import one that comes later in the WSDL; the map of
    // files must be complete before any import is rewritten.
    for (int i = 0; i < bodies.size(); ++i) {
        QString body = bodies[i];
        // xmllint needs a schemaLocation to find an imported schema. Only an import written
        // exactly in this form, for a namespace cut out above, is changed.
        for (auto f = files.cbegin(); f != files.cend(); ++f)
            body.replace(QStringLiteral("<xs:import namespace=\"%1\"/>").arg(f.key()),
                         QStringLiteral("<xs:import namespace=\"%1\" schemaLocation=\"%2\"/>")
                             .arg(f.key(), f.value()));
        writeFile(dir.filePath(QStringLiteral("schema%1.xsd").arg(i)),
                  "<?xml version=\"1.0\"?>\n" + body.toUtf8());
    }
    // The map has no fixed order, which does not matter for imports. main.xsd exists because
    // xmllint is given a single schema file.
    for (auto f = files.cbegin(); f != files.cend(); ++f)
        main += QStringLiteral(" <xs:import namespace=\"%1\" schemaLocation=\"%2\"/>\n")
                    .arg(f.key(), f.value());
    main += QStringLiteral("</xs:schema>\n");
    writeFile(dir.filePath(QStringLiteral("main.xsd")), main.toUtf8());
    return dir.filePath(QStringLiteral("main.xsd"));
}

QByteArray document(const RemotableObject& o, const QString& name, const QString& ns) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Written before the root element, so the declaration lands on the root and the xsi prefix is
    // known in the whole document, for instance for xsi:nil.
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                     QStringLiteral("xsi"));
    o.write(w, name, ns);
    w.writeEndDocument();
    return out;
}

// One message to check: fill sets the members of an empty request or response object, and valid
// says whether xmllint must accept the text written from it.
struct Message {
    const char* label;
    const char* operation;
    bool response;
    std::function<void(RemotableObject&)> fill;
    bool valid;
    // Invalid messages: the setters refuse what the schema refuses, so the fault is put into
    // the written text (before, after).
    std::pair<const char*, const char*> corrupt = {nullptr, nullptr};
};

// The name must be that of a registered interface, since the result of the lookup is dereferenced
// directly.
const InterfaceInfo& interfaceInfo(const char* name) {
    return *InvokeRegistry::instance().find(QString::fromLatin1(name));
}

// Finds the class in the given owner's own registrations, because each binding has its own copy of
// a shared type. The pair must be registered.
const ClassInfo& domainClass(const char* owner, const char* name) {
    return *RemotableTypeRegistry::instance().findClass(QString::fromLatin1(name),
                                                        QString::fromLatin1(services::ns::kDomain),
                                                        QString::fromLatin1(owner));
}

// Sample messages by binding. ICargas and INFe get an empty list, so for them the test stops at
// the schemas and one element. The fill functions create their objects anew on each call, so a
// message can be filled more than once.
std::vector<Message> messages(const char* binding) {
    const std::string b = binding;
    if (b == "ICTe") {
        // Builds a fill function for each variant. It captures by value because the parameters are
        // gone when the function runs; the text behind tipo is a literal and outlives it.
        auto buscar = [](const char* tipo, bool withInicio) {
            return [=](RemotableObject& m) {
                m.setObject(u"protocolo", new RemotableObject(domainClass("ICTe", "Protocolos")));
                m.setText(u"tipoDocumentoRetorno", QLatin1String(tipo));
                // inicio is a parameter without the Optional flag, so leaving it out gives a
                // message that the schema must reject.
                if (withInicio)
                    m.setInteger(u"inicio", 0);
                m.setInteger(u"limite", 50);
            };
        };
        return {
            {"BuscarCTes", "BuscarCTes", false, buscar("PDF", true), true},
            {"BuscarCTes, unknown document kind",
             "BuscarCTes",
             false,
             buscar("PDF", true),
             false,
             {">PDF<", ">Word<"}},
            {"BuscarCTes without inicio", "BuscarCTes", false, buscar("XML", false), false},
            {"EnviarArquivoXMLCTe", "EnviarArquivoXMLCTe", false,
             [](RemotableObject& m) {
                 // The length is given because the text contains a NUL: 10 characters of markup
                 // plus the bytes 0 and 1 make 12. Neither byte is allowed in XML, so the message
                 // can validate only if the stream is written encoded.
                 m.setStream(u"arquivo", QByteArray("<cteProc/>\0\x01", 12));
             },
             true},
            {"ConfirmarPagamentoCTe", "ConfirmarPagamentoCTe", false,
             [](RemotableObject& m) {
                 m.setInteger(u"protocoloCTe", 123456);
                 // The parameter's type is string, not an XML Schema date, so this day-first form
                 // is acceptable to the schema.
                 m.setText(u"dataPagamento", QStringLiteral("15/12/2026"));
                 m.setNil(u"observacao");
             },
             true},
            {"BuscarCTes response", "BuscarCTes", true,
             [](RemotableObject& m) {
                 // The classes of envelope and page are taken from the response's own member
                 // types, so the sample follows whatever the binding registered for the operation.
                 const MemberInfo& result = m.memberInfo(0);
                 auto* envelope = new RemotableObject(*result.type.objectClass);
                 envelope->setInteger(u"CodigoMensagem", 200);
                 envelope->setText(u"DataRetorno", QStringLiteral("15/12/2026 10:00:00"));
                 envelope->setBoolean(u"Status", true);
                 const ClassInfo& pageClass =
                     *envelope->classInfo().member(u"Objeto")->type.objectClass;
                 auto* page = new RemotableObject(pageClass);
                 // One CTe without any members set and one null item, to cover both in an array.
                 // The total of 2 counts the null item too.
                 page->setObjects(u"Itens",
                                  {new RemotableObject(domainClass("ICTe", "CTe")), nullptr});
                 page->setInteger(u"NumeroTotalDeRegistro", 2);
                 envelope->setObject(u"Objeto", page);
                 // Mensagem is left unset on purpose or not at all affected here: it is Optional,
                 // and the round trip below relies on its absence.
                 m.setObject(result.name, envelope);
             },
             true},
        };
    }
    if (b == "IMDFe") {
        return {
            {"BuscarMDFesPorPeriodo", "BuscarMDFesPorPeriodo", false,
             [](RemotableObject& m) {
                 m.setText(u"dataInicial", QStringLiteral("01/12/2026"));
                 m.setText(u"dataFinal", QStringLiteral("15/12/2026"));
                 m.setText(u"tipoDocumentoRetorno", QStringLiteral("Todos"));
                 m.setInteger(u"inicio", 0);
                 m.setInteger(u"limite", 100);
             },
             true},
            {"AtualizarSituacaoMDFeAquaviario", "AtualizarSituacaoMDFeAquaviario", false,
             [](RemotableObject& m) {
                 m.setText(u"chaveMDFe",
                           QStringLiteral("35261212345678000199580010000001231000001234"));
                 m.setText(u"statusMDFe", QStringLiteral("EventoInclusaoMotoristaEnviado"));
                 m.setText(u"protocolo", QStringLiteral("135260000000001"));
                 // The offset is in seconds: -10800 is three hours behind UTC, so the value is
                 // 09:30 at -03:00.
                 m.setDateTime(u"dataEvento",
                               new XsDateTime(QDateTime(QDate(2026, 12, 15), QTime(9, 30),
                                                        Qt::OffsetFromUTC, -10800)));
                 m.setText(u"mensagemRetornoSefaz", QStringLiteral("Evento registrado"));
                 // There is no reason text to send, but the member is still set: motivo is
                 // Nillable and not Optional.
                 m.setText(u"motivo", QString());
             },
             true},
            {"AtualizarSituacaoMDFeAquaviario, unknown status",
             "AtualizarSituacaoMDFeAquaviario",
             false,
             [](RemotableObject& m) {
                 m.setText(u"chaveMDFe", QStringLiteral("1"));
                 // A value the setter takes. It is exchanged in the written text afterwards, and
                 // the angle brackets in the search text tie the match to the element's whole
                 // content.
                 m.setText(u"statusMDFe", QStringLiteral("Encerrado"));
                 m.setText(u"protocolo", QStringLiteral("1"));
                 m.setDateTime(u"dataEvento",
                               new XsDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
                 m.setText(u"mensagemRetornoSefaz", QString());
                 m.setText(u"motivo", QString());
             },
             false,
             {">Encerrado<", ">Arquivado<"}},
        };
    }
    return {};
}

// Parameterised by interface name. Its tests run under the prefix Bindings/, which keeps them
// apart from the plain tests of the same suite name further down.
class Wsdl : public ::testing::TestWithParam<const char*> {};

TEST_P(Wsdl, WellFormedSchemaValidAndTypicalMessagesValidate) {
    const char* binding = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    const QString wsdlPath = dir.filePath(QStringLiteral("binding.wsdl"));

    // All three values go into one arg() call, which fills the markers in a single step, so a
    // percent sign inside a path is not taken for a marker. The WSDL goes to a file because
    // xmllint and the steps below read it from there.
    const Shell tool = run(QStringLiteral("%1 wsdl %2 > %3")
                               .arg(quoted(QStringLiteral(PENDREC_SOAP_TOOL)),
                                    QLatin1String(binding), quoted(wsdlPath)));
    ASSERT_EQ(tool.status, 0) << tool.output;
    // Comes before the cutting, because splitSchemas works on plain text and would not notice
    // broken XML.
    const Shell wellFormed = run(QStringLiteral("xmllint --noout %1").arg(quoted(wsdlPath)));
    ASSERT_EQ(wellFormed.status, 0) << wellFormed.output;

    QFile f(wsdlPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString wsdl = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(wsdl.contains(QStringLiteral("<soap:binding style=\"document\"")));
    const QString schema = splitSchemas(wsdl, dir);

    const InterfaceInfo& i = interfaceInfo(binding);
    // Every binding's schemas compile: an element of a type the binding registered validates.
    {
        // Any registered class will do: to validate even one element, xmllint must first compile
        // main.xsd and all the schemas it imports.
        const ClassInfo* first = RemotableTypeRegistry::instance().classes(i.name).front();
        RemotableObject empty(*first);
        const QString path = dir.filePath(QStringLiteral("element.xml"));
        ASSERT_TRUE(writeFile(path, document(empty, first->name, first->ns)));
        const Shell v =
            run(QStringLiteral("xmllint --noout --schema %1 %2").arg(quoted(schema), quoted(path)));
        EXPECT_EQ(v.status, 0) << v.output;
    }
    for (const Message& m : messages(binding)) {
        SCOPED_TRACE(m.label);
        const OperationInfo* op = i.operation(QString::fromLatin1(m.operation));
        ASSERT_TRUE(op);
        // Both classes stand for the message's outer element, in the interface's namespace: the
        // request carries the parameters, the response the result.
        const ClassInfo& cls = m.response ? op->responseClass(i.ns) : op->requestClass(i.ns);
        RemotableObject message(cls);
        m.fill(message);
        const QString path = dir.filePath(QStringLiteral("message.xml"));
        QByteArray xml = document(message, cls.name, i.ns);
        if (m.corrupt.first) {
            // Without a match the replacement would do nothing, and the message would fail the
            // test for a misleading reason. This shows that the text to be exchanged was really
            // written.
            ASSERT_TRUE(xml.contains(m.corrupt.first));
            xml.replace(m.corrupt.first, m.corrupt.second);
        }
        ASSERT_TRUE(writeFile(path, xml));
        const Shell v =
            run(QStringLiteral("xmllint --noout --schema %1 %2").arg(quoted(schema), quoted(path)));
        // A rejected message must give exactly 3. Accepting any nonzero status would also pass
        // when a schema did not compile or a file could not be read.
        if (m.valid)
            EXPECT_EQ(v.status, 0) << v.output;
        else
            EXPECT_EQ(v.status, 3) << v.output; // 3: the document does not validate
    }
}

// The generator puts the interface's name in the test's name, as in /ICTe, instead of a running
// number. Such names must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bindings, Wsdl, ::testing::Values("ICargas", "INFe", "IMDFe", "ICTe"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Wsdl, ResponseRoundTripsThroughAnEnvelope) {
    const InterfaceInfo& i = interfaceInfo("ICTe");
    const OperationInfo* op = i.operation(u"BuscarCTes");
    const ClassInfo& cls = op->responseClass(i.ns);
    RemotableObject response(cls);
    // Reuses the sample response. Each response in the ICTe list fills this one object, so another
    // one added there would have to suit the class of BuscarCTes too.
    for (const Message& m : messages("ICTe"))
        if (m.response)
            m.fill(response);
    QString error;
    // The class, name and namespace tell the reader what to expect in the body. If reading fails,
    // the result is empty and the reason is in error.
    const auto back =
        readEnvelope(writeEnvelope(response, cls.name, i.ns), cls, cls.name, i.ns, &error);
    ASSERT_TRUE(back) << error.toStdString();
    const RemotableObject* envelope = back->object(u"BuscarCTesResult");
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->integer(u"CodigoMensagem"), 200);
    EXPECT_TRUE(envelope->boolean(u"Status"));
    // The sample never sets Mensagem, so after reading it must still count as absent, not as an
    // empty text.
    EXPECT_FALSE(envelope->isSpecified(u"Mensagem"));
    const RemotableObject* page = envelope->object(u"Objeto");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->integer(u"NumeroTotalDeRegistro"), 2);
    // The null item must come back in its own place: two entries, the second null, rather than an
    // array shortened to one.
    ASSERT_EQ(page->objects(u"Itens").size(), 2u);
    EXPECT_TRUE(page->objects(u"Itens")[0]);
    EXPECT_FALSE(page->objects(u"Itens")[1]);
}

// The port type and the binding list the operations in the order of the contract, written out
// here for the electronic cargo manifests' service.
TEST(Wsdl, OperationsInTheContractsOrder) {
    // Adjacent literals form one string, so each line but the last needs its trailing space;
    // otherwise two names would merge and the list would no longer have 11.
    const QStringList contract =
        QStringLiteral("BuscarMDFes BuscarMDFesPorCarga BuscarMDFesPorPeriodo "
                       "BuscarMDFePorProtocolo SolicitarEncerramentoMDFePorChaveCTe "
                       "EnviarArquivoXMLMDFe ConsultaStatusMDFePorChaveCTe "
                       "SolicitarEmissaoMDFe BuscarMDFesPorMDFeManual "
                       "EnviarMDFeAquaviario AtualizarSituacaoMDFeAquaviario")
            .split(u' ');
    const Shell tool =
        run(quoted(QStringLiteral(PENDREC_SOAP_TOOL)) + QStringLiteral(" wsdl IMDFe"));
    ASSERT_EQ(tool.status, 0) << tool.output;
    // Operation names in document order, under the port type and under the binding.
    QStringList portType, binding;
    // Points to the list being filled and is null outside the two elements, so operations found
    // elsewhere are not collected. Names are compared with their prefix, which also keeps a
    // soap:operation inside the binding from being counted.
    QStringList* into = nullptr;
    QXmlStreamReader xml(QByteArray::fromStdString(tool.output));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.qualifiedName() == u"wsdl:portType")
                into = &portType;
            else if (xml.qualifiedName() == u"wsdl:binding")
                into = &binding;
            else if (into && xml.qualifiedName() == u"wsdl:operation")
                *into << xml.attributes().value(QLatin1String("name")).toString();
        } else if (xml.isEndElement() && (xml.qualifiedName() == u"wsdl:portType" ||
                                          xml.qualifiedName() == u"wsdl:binding")) {
            into = nullptr;
        }
    }
    // The loop also ends when the parser meets an error, so lists cut short by broken XML have to
    // be ruled out before comparing.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(portType, contract);
    EXPECT_EQ(binding, contract);
}

TEST(Wsdl, ListNamesEveryBindingWithWhatItRegistered) {
    const Shell list = run(quoted(QStringLiteral(PENDREC_SOAP_TOOL)) + QStringLiteral(" list"));
    ASSERT_EQ(list.status, 0) << list.output;
    // Skipping empty parts drops the one after the final newline, which leaves one line per
    // binding.
    const QStringList lines = QString::fromStdString(list.output).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const char* names[] = {"ICargas", "INFe", "IMDFe", "ICTe"};
    for (int n = 0; n < 4; ++n) {
        const InterfaceInfo& i = interfaceInfo(names[n]);
        EXPECT_TRUE(lines[n].startsWith(i.name + QStringLiteral("  ") + i.identifier))
            << lines[n].toStdString();
        // The space after the number makes the match exact at that end: 11 operations would not be
        // found in a line that says 110.
        EXPECT_TRUE(lines[n].contains(QStringLiteral("operations %1 ").arg(i.operations.size())));
    }
    // Index 3 is ICTe and index 2 IMDFe, following the order of names above.
    EXPECT_TRUE(lines[3].contains(QStringLiteral("complex types 98 ")));
    // The manifests service publishes 16 arrays and registers the one of its page of MDFe.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("arrays 1 "))) << lines[2].toStdString();
    // The remainder of the published figure: 16 arrays less the 1 registered leaves 15. The
    // leading space keeps a number such as 115 from matching.
    EXPECT_TRUE(lines[2].contains(QStringLiteral(" 15 arrays,"))) << lines[2].toStdString();
    // An interface name that no binding registers must make the tool exit with a failure.
    EXPECT_NE(
        run(quoted(QStringLiteral(PENDREC_SOAP_TOOL)) + QStringLiteral(" wsdl IFrete")).status, 0);
}

} // namespace
