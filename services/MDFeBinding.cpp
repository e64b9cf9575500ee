// The binding of the freight platform's electronic cargo manifests (MDF-e) service.

#include "services/BindingContract.h"
#include "services/BindingLoader.h"

namespace pendrec::services {

namespace {

constexpr Signature kSignatures[] = {
    // Returns a page of MDFe; the generic name of its envelope carries a hash suffix the
    // published contract has not given yet, so the result waits for it.
    {"BuscarMDFesPorPeriodo",
     "dataInicial:string dataFinal:string tipoDocumentoRetorno:TipoDocumentoRetorno inicio:int "
     "limite:int",
     ""},
    {"AtualizarSituacaoMDFeAquaviario",
     "chaveMDFe:string statusMDFe:StatusMDFe protocolo:string dataEvento:dateTime "
     "mensagemRetornoSefaz:string motivo:string",
     "RetornoOfboolean"},
};

constexpr Instantiation kEnvelopes[] = {
    {"RetornoOfboolean", "boolean"},
};

} // namespace

extern const BindingContract kIMDFe;
constexpr BindingContract kIMDFe{
    .interfaceName = "IMDFe",
    .identifier = "{5C66A51F-2581-396D-29FE-2EF0CA825275}",
    .published = {.operations = 11, .complexTypes = 47, .arrays = 16, .enumerations = 32},
    .operations =
        "BuscarMDFes BuscarMDFesPorCarga BuscarMDFesPorPeriodo BuscarMDFePorProtocolo "
        "SolicitarEncerramentoMDFePorChaveCTe EnviarArquivoXMLMDFe ConsultaStatusMDFePorChaveCTe "
        "SolicitarEmissaoMDFe BuscarMDFesPorMDFeManual EnviarMDFeAquaviario "
        "AtualizarSituacaoMDFeAquaviario",
    .signatures = kSignatures,
    .complexTypes =
        "TipoComunicacaoRastreador CIOT Banco Proprietario Regiao Pais SegmentoVeiculo "
        "TecnologiaRastreador ProtocoloMDFeManual CentroResultado ValePedagio MDFe Empresa "
        "Localidade Equipamento Marca Certificado Modelo Pessoa Navio Schedule Viagem "
        "TerminalPorto MotoristaContato Anexo MDFeAquaviario Porto MesoRegiao "
        "EnderecoDadosComplementares Endereco DadosBancarios Motorista MDFeManual Veiculo "
        "DivisaoCapacidadeModeloVeicular ModeloVeicular UnidadeDeMedida TipoOperacao GrupoPessoa",
    .members = {},
    .pages = {},
    .envelopes = kEnvelopes,
    // The items of the page of MDFe.
    .arrays = "MDFe",
    .enumerations = "TipoDocumentoRetorno StatusMDFe",
    .streamBody = true,
};

namespace {

[[maybe_unused]] const bool kRegistered = BindingLoader::registerBinding(kIMDFe);

} // namespace

} // namespace pendrec::services
