// The binding of the freight platform's loads service.

#include "services/BindingContract.h"
#include "services/BindingLoader.h"

namespace pendrec::services {

namespace {

// Most of this service's operations answer with a plain yes or no: 97 operations of the four
// services return RetornoOfboolean, more than the other three bindings have operations.
constexpr Instantiation kEnvelopes[] = {
    {"RetornoOfboolean", "boolean"},
};

} // namespace

extern const BindingContract kICargas;
constexpr BindingContract kICargas{
    .interfaceName = "ICargas",
    .identifier = "{84AE44A1-D31A-3469-0250-07F89224BC94}",
    .published = {.operations = 101, .complexTypes = 234, .arrays = 89, .enumerations = 91},
    .operations =
        "GerarEncaixeRetira AtualizarPLPeObejtoPostalCorreios RecebimentoBooking "
        "SolicitarPreCalculoCarga InformarRotaCarga IntegrarValePedagioCarga "
        "InformarDadosTransporteCarga InformarEmbarqueContainer GerarCarregamento "
        "AjustarDatasPedido CallbackIntegracaoBooking SalvarDocumentoTransporte "
        "AdicionarCargaCompleta EnviarCancelamentoCarga EnviarCargaDocumentos ConfirmarFrete "
        "InformarSeparacaoMercadoria SalvarNavioViagemDirecao AlterarQuantidadeContainerBooking "
        "BuscarCargasPorTransportador BuscarCargasPorTransportadorV2 "
        "ConfirmarIntegracaoCargaTransportador EncerrarCarga BuscaTiposDeOperacao "
        "BuscarModelosVeiculares BuscarTiposDeCargaEmbarcador ConsultarCargaAtivaPorNumero "
        "AtualizarPedido AdicionarCarga AdicionarAgrupamentoDeCargas AgruparCargas AtualizarCarga "
        "AtualizarValorFrete AtualizarStatusPreCarga AtualizarRolagemCarga BuscarCarga "
        "BuscarCargasAgrupadasAguardandoIntegracao ConfirmarIntegracaoCargasAgrupadas "
        "BuscarSituacaoCarga BuscarDocumentacao BuscarDocumentacoesPendentesIntegracao "
        "BuscarCargasPendentesIntegracao BuscarCargasRedespachoPendenteIntegracao AdicionarPedido "
        "TransferirPedidoEntreCargas RemoverPedido ConfirmarIntegracaoCarga FecharCarga "
        "AverbarCarga BloquearCancelamentoCarga InformarSinitroAvariaCarga "
        "BuscarCargasAguardandoConfirmacaoCancelamento ConfirmarRecebimentoCancelamentoCarga "
        "SolicitarCancelamentoDaCarga SolicitarCancelamentoDosDocumentosDaCarga "
        "SolicitarCancelamentoDoPedido ConsultarDetalhesCancelamentoDaCarga "
        "ConsultarDetalhesCancelamentoDocumentosDaCarga ConsultarRateioFreteProdutos "
        "BuscarCargaPorCodigosIntegracao BuscarResumoCargaPorCodigosIntegracao "
        "BuscarCarregamentoEmMontagemPendenteIntegracao BuscarCarregamentosPendentesIntegracao "
        "BuscarPreCarga ConfirmarIntegracaoCarregamento ConfirmarIntegracaoCarregamentoEmMontagem "
        "VincularCargas BloquearCargaFilaCarregamento LiberarCargaFilaCarregamento "
        "LiberarEmissaoSemNFe SolicitarEnvioEmailDocumentosDaCarga ConfirmarImpressaoCarga "
        "ConfirmarIntegracaoCargaComCanhotosDigitalizados AlterarNumeroCarga "
        "RemoverOutrosNumerosCarga ConsultarCargaPedido InformarInicioViagemCarga "
        "BuscarCargasCanceladasPorTransportador ConfirmarIntegracaoCancelamentoTransportador "
        "BuscarDiarioBordo AlterarPedido AtualizarModeloVeicularCarga BuscarReciboValePedagio "
        "BuscarListaReciboValePedagio BuscarDocumentoCIOT ConsultarAlteracoesPedidosFinalizadas "
        "BuscarCargasComCanhotosDigitalizados CriarFaixaTemperatura AtualizarFaixaTemperatura "
        "BuscarEDINotfisCargas BuscarAgrupamentoCarga "
        "ConfirmarConsultaAlteracoesPedidosFinalizadas BuscarCargaPedidoDestinado "
        "BuscarDetalhesValePedagio ConfirmarIntegracaoCargaPedidoDestinado "
        "DisponibilizarCargaPedidosDestinadoParaSeparacao BuscarCargaPorTransportador "
        "SalvarProduto IniciarViagem FinalizarViagem AtualizarPrevisaoEntrega",
    .signatures = {},
    .complexTypes =
        "BookingPortage BookingContainer Protocolos Certificado Proprietario "
        "TipoComunicacaoRastreador Marca FinalidadeProduto MarcaProduto CanalEntrega CanalVenda "
        "Lote MesoRegiao InformacoesAdicionais TipoDT UnidadeNegocio Filiais Organizacao Banco "
        "GrupoPessoa Documento EnvioCancelamentoCTe Veiculo Pedido Motorista "
        "AtualizacaoStatusEtapa Agrupador CodigosIntegracao PortoViagem NavioViagem InLand "
        "ViaTransporte BookingContainerDetails BookingStatusMaritme BookingStatusAir Especie "
        "Despachante EmbarqueContainer CargaIntegracaoCompleta TipoCargaEmbarcador "
        "DocumentoTransporte SegmentoVeiculo TecnologiaRastreador Equipamento Modelo "
        "CentroResultado PlanoDeConta Justificativa BlocosPedidosCarregamento LinhaSeparacao "
        "Volume NotaFiscalContabilizacao TipoPercurso EnderecoProduto BlocoCarregamento "
        "AlteracaoPedido EnvioCancelamentoCarga EnvioCancelamentoAverbacaoCTe "
        "JustificativaCancelamento Carga CargaCancelamento Stage Roteirizacao PedidoAgrupamento "
        "CargaFilhaAguardandoIntegracao CargaSituacao CargaAgrupadaAguardandoIntegracao "
        "CargaPreCalculoFreteDadosPedido CargaPreCalculoFrete CargaRotaFrete PracaValePedagio "
        "ValePedagio BookingPortageCargoDetails BookingPortageRoutingInformation "
        "BookingPortageFreight DadosTransporte NotaFiscal RetornoBooking AjusteDatasPedido "
        "Empresa DadosBancarios Filial Regiao Localidade Fronteira SubareaCliente Pais Pessoa "
        "EnderecoDadosComplementares Endereco Cliente Canhoto DadosTransporteMaritimo "
        "RetornoAlteracaoPedido Documentacao InformacaoModal InformacaoCarga Duplicata "
        "ModalDutoviario CTeComplementar CTeAnulacao CTeSubstituicao "
        "ModalAquaviarioContainerDocumento ModalAquaviarioContainer ModalRodoviario Observacao "
        "CTe ContaContabil FreteRota Componente ComponenteAdicional CTeAnteriorNota CTeAnterior "
        "CargaDocumentos DocumentosCTe BookingStatus Booking PostagemCorreios ModalMultimodal "
        "ModalFerroviarioFerrovia NFe ModalMultimodalContainerDocumento ModalMultimodalContainer "
        "ModalFerroviario ModalAereo DocumentoAnteriorPapel DocumentoAnterior "
        "ModalAquaviarioBalsa ModalAquaviario ModalAereoManuseio QuantidadeCarga ProdutoPerigoso "
        "OutroDocumento Seguro UnidadeMedida PropostaComercial CargaPedidoProduto Transbordo "
        "CargaAtualizacaoRolagem TerminalPorto Porto Carregamento Anexo MotoristaContato "
        "TipoContainer Container CentroCusto Navio Distribuicao TipoDetalhe FaixaTemperatura "
        "EmpresaResponsavel Doca Schedule Viagem CargaIntegracao Averbacao TipoOperacao "
        "RateioFreteProdutoComponentes RateioFreteProduto ProdutoDivisaoCapacidade TipoEmbalagem "
        "Produto Deposito UnidadeDeMedida ModeloVeicular PerfilAcesso "
        "DivisaoCapacidadeModeloVeicular ICMS FreteValor ISS AgrupamentoCarga EDINotfis "
        "FreteNegociadoAprovador FreteNegociado CarregamentoPreCarga Funcionario",
    .members = {},
    .pages = {},
    .envelopes = kEnvelopes,
    .arrays = "",
    .enumerations = "",
    .streamBody = false,
};

namespace {

[[maybe_unused]] const bool kRegistered = BindingLoader::registerBinding(kICargas);

} // namespace

} // namespace pendrec::services
