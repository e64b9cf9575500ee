// The binding of the freight platform's electronic transport documents (CT-e) service.

#include "services/BindingContract.h"
#include "services/BindingLoader.h"

namespace pendrec::services {

namespace {

// Each operation here must also be in the contract's operations list, and each type must resolve
// within this binding. BuscarCTes shows the whole chain: its envelope holds the page
// PaginacaoOfCTepIzbOyUQ in Objeto, whose Itens is an ArrayOfCTe, whose items are CTe. Listed
// operations without a row here are registered with no parameters and an untyped result.
constexpr Signature kSignatures[] = {
    {"BuscarCTes",
     "protocolo:Protocolos tipoDocumentoRetorno:TipoDocumentoRetorno inicio:int limite:int",
     "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
    {"EnviarArquivoXMLCTe", "arquivo:StreamBody", "RetornoOfstring"},
    {"ConfirmarPagamentoCTe", "protocoloCTe:int dataPagamento:string observacao:string",
     "RetornoOfboolean"},
};

// A type named here must also be in complexTypes, or its members are dropped and a fault is
// recorded. The other listed types are registered without members.
constexpr TypeMembers kMembers[] = {
    {"CCe", "ChaveCTe:string"},
};

// The page inside RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU: generic names append one 8-character
// namespace hash per level, so the page is PaginacaoOfCTe with the first hash.
constexpr Instantiation kPages[] = {
    {"PaginacaoOfCTepIzbOyUQ", "CTe"},
};

// The second field becomes the type of Objeto. For the paged envelope it has to match the name in
// kPages letter for letter, since types are found by exact name.
constexpr Instantiation kEnvelopes[] = {
    {"RetornoOfboolean", "boolean"},
    {"RetornoOfstring", "string"},
    {"RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU", "PaginacaoOfCTepIzbOyUQ"},
};

} // namespace

// A constexpr variable at namespace scope has internal linkage by default. This earlier extern
// declaration gives kICTe external linkage, so that bindingContracts() can refer to it from
// another source file.
extern const BindingContract kICTe;
// The published figures are typed in and not derived from the lists, so they show how far the
// table has come: all 42 operations are listed, but only 1 of 48 arrays and 2 of 62 enumerations.
// Adjacent string pieces are joined without a separator, so each piece but the last must end in a
// blank, or two names would merge into one.
constexpr BindingContract kICTe{
    .interfaceName = "ICTe",
    .identifier = "{34419398-8DEB-8BCA-3692-08ABF2F5E622}",
    .published = {.operations = 42, .complexTypes = 119, .arrays = 48, .enumerations = 62},
    .operations =
        "BuscarAverbacaoCTes BuscarCTes BuscarCTesTk BuscarCTesPorCarga BuscarCTesPorOcorrencia "
        "BuscarCTesPorBoleto BuscarCTesPorPeriodo BuscarCTesPorPeriodoTk "
        "BuscarCTesComplementaresAguardandoIntegracao ConfirmarIntegracaoCTeComplementar GerarCCe "
        "EnviarCCe ConfirmarRecebimentoCancelamentoCTeComplementar BuscarCTePorProtocolo "
        "InformarPrevisaoPagamentoCTe ConfirmarPagamentoCTe "
        "BuscarProtocoloCTesCanceladosAguardandoConfirmacaoConsulta BuscarTitulosPorPeriodo "
        "BuscarCTeCanceladoPorProtocolo ConfirmarConsultaCTeCancelado BuscarOutrosDocsPorPeriodo "
        "BuscarFaturaCTes QuitarTituloCTe BuscarFaturasCTePorProtocolo BuscarNotaFiscal "
        "BuscarCTesFaturadosPendenteDeIntegracao ConfirmarIntegracaoCTeFaturado "
        "VerificarSituacaoCTe EnviarArquivoXMLCTe AnularCTe IntegrarDadosCTesAnteriores "
        "IntegrarCTesAnteriores ReemitirCTesRejeitados RetornarIntegracaoPagamento "
        "BuscarCTePorChave EnviarCTeAnterior EnviarDadosAverbacao BuscarDadosAverbacao "
        "SalvarDadosDoMercante IntegrarDadosCTeAnteriores RealizarAnulacaoGerencial EnviarCTe",
    .signatures = kSignatures,
    .complexTypes =
        "CamposCCe DadosBancarios Anexo MesoRegiao DadosDoMercante CTeAnteriorNota DocumentosCTe "
        "TipoOperacao Schedule Localidade Regiao Pais TipoContainer "
        "DivisaoCapacidadeModeloVeicular ModeloVeicular UnidadeDeMedida TerminalPorto Porto "
        "FaturasCTe RequestAnulacaoGerencial RetornoIntegracaoPagamento CTeAverbacao CCe "
        "CTeComplementar CampoCCe CTeAnterior EnderecoDadosComplementares Endereco Motorista "
        "Faturas CTeFatura Viagem Navio Titulo SituacaoCTe Container Empresa Pessoa "
        "MotoristaContato ModalDutoviario InformacaoModal Observacao InformacaoCarga DadosCTes "
        "Ocorrencia Pedido Duplicata CTeAnulacao CTeSubstituicao ProdutoPerigoso QuantidadeCarga "
        "UnidadeMedida OutroDocumento ModalMultimodalContainerDocumento NFe NotaFiscal "
        "ApoliceSeguro Seguradora DadosAverbacao Seguro TokenCte DocumentoAnterior "
        "DocumentoAnteriorPapel ModalAereo ModalAquaviarioContainerDocumento CTe "
        "ModalAquaviarioContainer ModalFerroviarioFerrovia ModalMultimodal "
        "ModalMultimodalContainer ModalFerroviario ModalAereoManuseio ModalAquaviario "
        "ModalAquaviarioBalsa CentroResultado Protocolos ICMS ContaContabil Certificado Banco "
        "GrupoPessoa TipoComunicacaoRastreador Equipamento Marca TecnologiaRastreador "
        "Proprietario ModalRodoviario SegmentoVeiculo Modelo ComponenteAdicional Componente "
        "FreteValor ISS Veiculo",
    .members = kMembers,
    .pages = kPages,
    .envelopes = kEnvelopes,
    .arrays = "CTe",
    // FormaAverbacaoCTE belongs here: it is the form of a CT-e's insurance registration
    // (averbação), which this service's operations and types carry (BuscarAverbacaoCTes,
    // EnviarDadosAverbacao, CTeAverbacao, DadosAverbacao); the other services meet a CT-e only
    // as a document attached to a load or an invoice.
    .enumerations = "TipoDocumentoRetorno FormaAverbacaoCTE",
    .streamBody = true,
};

namespace {

// Initializing this constant is what registers the binding as the library loads. kICTe is
// constexpr and therefore complete before any such initializer runs. Nothing reads the value,
// hence the attribute that silences the unused warning.
[[maybe_unused]] const bool kRegistered = BindingLoader::registerBinding(kICTe);

} // namespace

} // namespace pendrec::services
