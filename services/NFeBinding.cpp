// The binding of the freight platform's electronic invoices (NF-e) service.

#include "services/BindingContract.h"
#include "services/BindingLoader.h"

namespace pendrec::services {

namespace {} // namespace

extern const BindingContract kINFe;
constexpr BindingContract kINFe{
    .interfaceName = "INFe",
    .identifier = "{962A44B6-80C1-3A54-84D7-09A893F36BCC}",
    .published = {.operations = 34, .complexTypes = 87, .arrays = 29, .enumerations = 50},
    .operations =
        "BuscarNotasFiscaisVinculadas EnviarStreamImagemCanhoto EnviarImagemCanhotoLeituraOCR "
        "EnviarImagemCanhoto BuscarCargasAguardandoNotasFiscais "
        "ConfirmarRecebimentoCargaAguardandoNotasFiscais EnviarArquivoXMLNFe IntegrarNotasFiscais "
        "IntegrarNotasFiscaisComAverbacaoeValePedagio IntegrarNotaFiscal "
        "InformarCancelamentoNotaFiscal IntegrarNotaFiscalPorPedido SolicitarNotasFiscais "
        "BuscarCanhotosAvulsos BuscarNotasFiscaisComRecebimentoConfirmadoNoDestinatario "
        "ConfirmarRecebimentoNotaFiscalComRecebimentoConfirmadoNoDestinatario "
        "ExcluirNotaFiscalPorChave ExcluirNotaFiscal RemoverNotaFiscal "
        "InformarNotasFiscaisPorNumeroControle InformarDadosContabeisNotaFiscal "
        "IntegrarDadosNotasFiscais EnviarStreamImagemOcorrencia EnviarDigitalizacaoCanhoto "
        "EnviarImagemOcorrencia BuscarCanhotosNotasFiscaisDigitalizados "
        "ConfirmarIntegracaoDigitalizacaoCanhotoNotasFiscais BuscarCanhoto "
        "BuscarCanhotoPorChaveNFe SolicitarCancelamentoDoPedido EnvioNFeColeta "
        "BuscarNotasPorNumeroCarga EnviarXMLNotaFiscal VincularNotaFiscal",
    .signatures = {},
    .complexTypes =
        "Certificado DadosBancarios Banco GrupoPessoa MesoRegiao Empresa "
        "EnderecoDadosComplementares Endereco Localidade Regiao Pais TipoComunicacaoRastreador "
        "DadosNotaFiscal Componente Protocolos CanhotoNotaFiscal NotaFiscalContabilizacao "
        "ComponenteAdicional FreteValor ValePedagio ISS Lote Volume Equipamento ICMS "
        "CanhotoAvulso Canhoto TokenNF NotaFiscalChave Pessoa Marca Organizacao Filiais "
        "NotaFiscal PlanoDeConta CentroResultado EnderecoProduto Filial SegmentoVeiculo "
        "TecnologiaRastreador Modelo Proprietario MarcaProduto LinhaSeparacao FinalidadeProduto "
        "ProdutoDivisaoCapacidade Produto TipoEmbalagem MotoristaContato Anexo CargaPedidoProduto "
        "Porto Averbacao CentroCusto Veiculo TipoContainer Container Motorista TipoOperacao "
        "TipoCargaEmbarcador UnidadeDeMedida ModeloVeicular DivisaoCapacidadeModeloVeicular "
        "Transbordo Navio Pedido PropostaComercial TerminalPorto Schedule Viagem",
    .members = {},
    .pages = {},
    .envelopes = {},
    .arrays = "",
    .enumerations = "",
    .streamBody = true,
};

namespace {

[[maybe_unused]] const bool kRegistered = BindingLoader::registerBinding(kINFe);

} // namespace

} // namespace pendrec::services
