/*
 * Builds the text of two Oracle queries and runs neither: relatorio() gives the rows of the
 * pending receivables report, cifras() the currency symbols that go with them. The functions take
 * no arguments and keep no state, so the filters of relatorio() travel as named binds, and its
 * variable parts stay in the text as marked blocks. The GRUPO1, GRUPO2 and GRUPO3 blocks define
 * the same six break columns with no comma between them, so exactly one must remain before the
 * query is prepared. Both queries take the national and the two foreign currencies from
 * CONFIG_KOVRA, which ties the symbols to the currency classes.
 */
#include "reports/pendente_receber_v2/RelatorioSql.h"

namespace pendrec::pendentes::RelatorioSql {

// Oracle text. Outer joins are written in ANSI form and every concatenation operand that may
// be null goes through NVL(x, ''), so that SQLite and Oracle build the same texts.
//
// Level 1 (T) reads the titles with their currency symbol, the configured currencies and the
// title's current collection instruction, and applies the row filters. Level 2 keeps the
// titles still open at the base date and splits them by currency class (N national, E1/E2
// configured foreign, X any other: counted as national but not in the national net total). It
// takes two selects: V brings the values up to the base date, so each routine runs once per
// title; R derives the per-currency columns and TOTAL from them. Level 3 (outermost) applies the
// currency and instruction filters, which must not change TOTAL, and orders the rows as the
// report's group breaks need them.
//
// Every level-1 row is one title: the view has one row per title key and every join is on a
// key or to a single row. Grouping level 2 by all its columns therefore merges nothing, and it is
// left out: sorting 33 columns for it took half the query's time. TOTAL is rounded to the cent,
// as Oracle's exact decimal sum is; a binary sum's last digits depend on the order of the rows.
QString relatorio() {
    // Numeric filters are off at 0, not at null: a null bind makes neither side of the OR true and
    // drops every row. CLIENTE_MATRIZ is off at null. The BORDERO block compares with =, so it
    // must be cut when no bordero is chosen, but :SEQUENCIAL_BORDERO still needs its bind for the
    // outer select. With currencies 1, 2 and 3 configured, a title in currency 5 updated to 100
    // leaves as CODIGO_INDICE 1, with 100 in MOEDA_NACIONAL_ATUALIZADO and 0 in
    // MOEDA_NACIONAL_LIQUIDO. Unless INSTRUCAO_COBRANCA is 1, INS is empty and a nonzero
    // CODIGO_INSTRUCAO_COBRANCA finds nothing.
    return QStringLiteral(R"SQL(SELECT R.QUEBRA1,
       R.QUEBRA2,
       R.QUEBRA3,
       R.DESCRICAO_QUEBRA1,
       R.DESCRICAO_QUEBRA2,
       R.DESCRICAO_QUEBRA3,
       R.CODIGO_EMPRESA,
       R.CODIGO_EMPRESA_LOCAL,
       R.DATA_EMISSAO,
       R.DATA_VENCIMENTO,
       R.PRAZO,
       R.SEQUENCIAL_TITULO_RECEBER,
       R.NUMERO_TITULO,
       R.HISTORICO,
       R.RAZAO_SOCIAL_REPRESENTANTE,
       R.CODIGO_CLIENTE,
       R.RAZAO_SOCIAL_CLIENTE,
       R.CNPJ_CLIENTE,
       R.CODIGO_EMPENHO,
       R.DESCRICAO_EMPENHO,
       R.ESPECIE_COBRANCA,
       R.LIQUIDO,
       R.LIQUIDO_ATUALIZADO,
       R.VALOR_BRUTO,
       R.ACRESCIMO,
       R.DESCONTO,
       R.TOTAL,
       R.USUARIO,
       R.CIFRA2,
       R.CODIGO_INDICE,
       R.MOEDA_NACIONAL_ATUALIZADO,
       R.MOEDA_NACIONAL_LIQUIDO,
       R.MOEDA_ESTRANGEIRA1_ATUALIZADO,
       R.MOEDA_ESTRANGEIRA1_LIQUIDO,
       R.MOEDA_ESTRANGEIRA2_ATUALIZADO,
       R.MOEDA_ESTRANGEIRA2_LIQUIDO,
       R.VALOR_BRUTO_MOEDA_NACIONAL,
       R.ACRESCIMO_MOEDA_NACIONAL,
       R.DESCONTO_MOEDA_NACIONAL,
       R.CODIGO_INSTRUCAO_COBRANCA,
       R.DESCRICAO_INSTRUCAO_COBRANCA,
       :SEQUENCIAL_BORDERO SEQUENCIAL_BORDERO
  FROM (SELECT V.QUEBRA1,
               V.QUEBRA2,
               V.QUEBRA3,
               V.DESCRICAO_QUEBRA1,
               V.DESCRICAO_QUEBRA2,
               V.DESCRICAO_QUEBRA3,
               V.CODIGO_EMPRESA,
               V.CODIGO_EMPRESA_LOCAL,
               V.DATA_EMISSAO,
               V.DATA_VENCIMENTO,
               V.PRAZO,
               V.SEQUENCIAL_TITULO_RECEBER,
               V.NUMERO_TITULO,
               V.HISTORICO,
               V.RAZAO_SOCIAL_REPRESENTANTE,
               V.CODIGO_CLIENTE,
               V.RAZAO_SOCIAL_CLIENTE,
               V.CNPJ_CLIENTE,
               V.CODIGO_EMPENHO,
               V.DESCRICAO_EMPENHO,
               V.ESPECIE_COBRANCA,
               V.VALOR_ABERTO LIQUIDO,
               V.VALOR_ATUALIZADO LIQUIDO_ATUALIZADO,
               V.VALOR_BRUTO,
               V.ACRESCIMO,
               V.DESCONTO,
               ROUND(SUM(V.VALOR_ATUALIZADO) OVER (), 2) TOTAL,
               USER USUARIO,
               V.CIFRA2,
               DECODE(V.CLASSE_MOEDA, 'X', V.MOEDA_NACIONAL, V.CODIGO_INDICE) CODIGO_INDICE,
               DECODE(V.CLASSE_MOEDA, 'N', V.VALOR_ATUALIZADO, 'X', V.VALOR_ATUALIZADO, 0) MOEDA_NACIONAL_ATUALIZADO,
               DECODE(V.CLASSE_MOEDA, 'N', V.VALOR_ABERTO, 0) MOEDA_NACIONAL_LIQUIDO,
               DECODE(V.CLASSE_MOEDA, 'E1', V.VALOR_ATUALIZADO, 0) MOEDA_ESTRANGEIRA1_ATUALIZADO,
               DECODE(V.CLASSE_MOEDA, 'E1', V.VALOR_ABERTO, 0) MOEDA_ESTRANGEIRA1_LIQUIDO,
               DECODE(V.CLASSE_MOEDA, 'E2', V.VALOR_ATUALIZADO, 0) MOEDA_ESTRANGEIRA2_ATUALIZADO,
               DECODE(V.CLASSE_MOEDA, 'E2', V.VALOR_ABERTO, 0) MOEDA_ESTRANGEIRA2_LIQUIDO,
               DECODE(V.CLASSE_MOEDA, 'N', V.VALOR_BRUTO, 'X', V.VALOR_BRUTO, 0) VALOR_BRUTO_MOEDA_NACIONAL,
               DECODE(V.CLASSE_MOEDA, 'N', V.ACRESCIMO, 'X', V.ACRESCIMO, 0) ACRESCIMO_MOEDA_NACIONAL,
               DECODE(V.CLASSE_MOEDA, 'N', V.DESCONTO, 'X', V.DESCONTO, 0) DESCONTO_MOEDA_NACIONAL,
               V.CODIGO_INSTRUCAO_COBRANCA,
               V.DESCRICAO_INSTRUCAO_COBRANCA
          FROM (SELECT T.QUEBRA1,
                       T.QUEBRA2,
                       T.QUEBRA3,
                       T.DESCRICAO_QUEBRA1,
                       T.DESCRICAO_QUEBRA2,
                       T.DESCRICAO_QUEBRA3,
                       T.CODIGO_EMPRESA,
                       T.CODIGO_EMPRESA_LOCAL,
                       T.DATA_EMISSAO,
                       T.DATA_VENCIMENTO,
                       T.PRAZO,
                       T.SEQUENCIAL_TITULO_RECEBER,
                       T.NUMERO_TITULO,
                       T.HISTORICO,
                       T.RAZAO_SOCIAL_REPRESENTANTE,
                       T.CODIGO_CLIENTE,
                       T.RAZAO_SOCIAL_CLIENTE,
                       T.CNPJ_CLIENTE,
                       T.CODIGO_EMPENHO,
                       T.DESCRICAO_EMPENHO,
                       NVL(T.ID_ESPECIE_COBRANCA, '') || ' - ' || NVL(T.ESPECIE_COBRANCA, '') ESPECIE_COBRANCA,
                       T.VALOR_ABERTO,
                       CASE
                         WHEN T.DATA_VENCIMENTO <= :DATA_BASE THEN
                           KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE)
                         ELSE T.VALOR_ABERTO
                       END VALOR_ATUALIZADO,
                       CASE
                         WHEN T.DATA_VENCIMENTO <= :DATA_BASE THEN
                           NVL(KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MORA(T.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE), 0) +
                           NVL(KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MULTA(T.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE), 0)
                         ELSE T.ACRESCIMO
                       END ACRESCIMO,
                       CASE
                         WHEN T.DATA_VENCIMENTO <= :DATA_BASE THEN
                           KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_DESCONTO(T.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE)
                         ELSE T.DESCONTO
                       END DESCONTO,
                       T.VALOR_BRUTO,
                       T.CIFRA2,
                       T.CODIGO_INDICE,
                       T.MOEDA_NACIONAL,
                       CASE
                         WHEN T.CODIGO_INDICE <> NVL(T.MOEDA_NACIONAL, 0)
                          AND T.CODIGO_INDICE <> NVL(T.MOEDA_ESTRANGEIRA1, 0)
                          AND T.CODIGO_INDICE <> NVL(T.MOEDA_ESTRANGEIRA2, 0) THEN 'X'
                         WHEN T.CODIGO_INDICE = NVL(T.MOEDA_NACIONAL, 0) THEN 'N'
                         WHEN T.CODIGO_INDICE = NVL(T.MOEDA_ESTRANGEIRA1, 0) THEN 'E1'
                         WHEN T.CODIGO_INDICE = NVL(T.MOEDA_ESTRANGEIRA2, 0) THEN 'E2'
                       END CLASSE_MOEDA,
                       T.CODIGO_INSTRUCAO_COBRANCA,
                       T.DESCRICAO_INSTRUCAO_COBRANCA
                  FROM (SELECT VT.SEQUENCIAL_TITULO_RECEBER,
                               VT.CODIGO_EMPRESA,
                               VT.CODIGO_EMPRESA_LOCAL,
                               VT.DATA_EMISSAO,
                               VT.DATA_VENCIMENTO,
                               VT.PRAZO,
                               VT.NUMERO_TITULO,
                               VT.HISTORICO,
                               VT.RAZAO_SOCIAL_REPRESENTANTE,
                               VT.CODIGO_CLIENTE,
                               VT.RAZAO_SOCIAL_CLIENTE,
                               KOVRA.FORMATA_CNPJ(VT.CNPJ_CLIENTE) CNPJ_CLIENTE,
                               VT.CODIGO_EMPENHO,
                               VT.DESCRICAO_EMPENHO,
                               VT.ID_ESPECIE_COBRANCA,
                               VT.ESPECIE_COBRANCA,
                               DECODE(VT.VALOR_BRUTO, 0, VT.VALOR_LIQUIDO, VT.VALOR_BRUTO) VALOR_BRUTO,
                               VT.ACRESCIMO,
                               VT.DESCONTO,
                               VT.CODIGO_INDICE,
                               CASE
                                 WHEN VT.CODIGO_INDICE <> NVL(CS.MOEDA_NACIONAL, 0)
                                  AND VT.CODIGO_INDICE <> NVL(CS.MOEDA_ESTRANGEIRA1, 0)
                                  AND VT.CODIGO_INDICE <> NVL(CS.MOEDA_ESTRANGEIRA2, 0) THEN ICS.CIFRA
                                 ELSE IVT.CIFRA
                               END CIFRA2,
                               CS.MOEDA_NACIONAL,
                               CS.MOEDA_ESTRANGEIRA1,
                               CS.MOEDA_ESTRANGEIRA2,
                               CASE
                                 WHEN VT.TIPO_DOC = 'CHE' THEN
                                   KOVRA_FIN.PKG_CHEQUE_PRE.VALOR_ABERTO(VT.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE)
                                 ELSE KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(VT.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE)
                               END VALOR_ABERTO,
                               INS.CODIGO_INSTRUCAO_COBRANCA,
                               INS.DESCRICAO_INSTRUCAO_COBRANCA,
/*GRUPO1(I)*/
                               VT.CODIGO_EMPENHO QUEBRA1,
                               VT.DATA_EMISSAO QUEBRA2,
                               NVL(VT.RAZAO_SOCIAL_CLIENTE, '') || VT.CODIGO_CLIENTE QUEBRA3,
                               'Conta Contábil: ' || NVL(VT.CODIGO_EMPENHO, '') || ' - ' || NVL(VT.DESCRICAO_EMPENHO, '') DESCRICAO_QUEBRA1,
                               'Emissão: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA2,
                               'Cliente: ' || VT.CODIGO_CLIENTE || ' - ' || NVL(VT.RAZAO_SOCIAL_CLIENTE, '') || ' (' || NVL(KOVRA.FORMATA_CNPJ(VT.CNPJ_CLIENTE), '') || ')' DESCRICAO_QUEBRA3
/*GRUPO1(F)*/
/*GRUPO2(I)*/
                               VT.DATA_EMISSAO QUEBRA1,
                               NVL(VT.RAZAO_SOCIAL_CLIENTE, '') || VT.CODIGO_CLIENTE QUEBRA2,
                               NULL QUEBRA3,
                               'Emissão: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA1,
                               'Cliente: ' || VT.CODIGO_CLIENTE || ' - ' || NVL(VT.RAZAO_SOCIAL_CLIENTE, '') || ' (' || NVL(KOVRA.FORMATA_CNPJ(VT.CNPJ_CLIENTE), '') || ')' DESCRICAO_QUEBRA2,
                               NULL DESCRICAO_QUEBRA3
/*GRUPO2(F)*/
/*GRUPO3(I)*/
                               NVL(VT.RAZAO_SOCIAL_CLIENTE, '') || VT.CODIGO_CLIENTE QUEBRA1,
                               VT.DATA_EMISSAO QUEBRA2,
                               NULL QUEBRA3,
                               'Cliente: ' || VT.CODIGO_CLIENTE || ' - ' || NVL(VT.RAZAO_SOCIAL_CLIENTE, '') || ' (' || NVL(KOVRA.FORMATA_CNPJ(VT.CNPJ_CLIENTE), '') || ')' DESCRICAO_QUEBRA1,
                               'Emissão: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA2,
                               NULL DESCRICAO_QUEBRA3
/*GRUPO3(F)*/
                          FROM KOVRA_FIN.V_TITULO_RECEBER_GERAL VT
                          LEFT JOIN KOVRA_FIN.INDICE IVT
                            ON IVT.CODIGO_INDICE = VT.CODIGO_INDICE
                         CROSS JOIN (SELECT MOEDA_NACIONAL, MOEDA_ESTRANGEIRA1, MOEDA_ESTRANGEIRA2
                                       FROM KOVRA.CONFIG_KOVRA
                                      WHERE ROWNUM = 1) CS
                          LEFT JOIN KOVRA_FIN.INDICE ICS
                            ON ICS.CODIGO_INDICE = CS.MOEDA_NACIONAL
                          LEFT JOIN (SELECT I.SEQUENCIAL_TITULO_RECEBER,
                                            I.CODIGO_INSTRUCAO_COBRANCA,
                                            I.DESCRICAO_INSTRUCAO_COBRANCA
                                       FROM (SELECT IT.SEQUENCIAL_TITULO_RECEBER,
                                                    IT.CODIGO_INSTRUCAO_COBRANCA,
                                                    IC.DESCRICAO DESCRICAO_INSTRUCAO_COBRANCA,
                                                    ROW_NUMBER() OVER (PARTITION BY IT.SEQUENCIAL_TITULO_RECEBER
                                                                       ORDER BY IT.SEQUENCIAL_INSTRUCAO_RECEBER DESC) ORDEM
                                               FROM KOVRA_FIN.INSTRUCAO_TITULO IT
                                               JOIN KOVRA_FIN.INSTRUCAO_COBRANCA IC
                                                 ON IC.CODIGO_INSTRUCAO_COBRANCA = IT.CODIGO_INSTRUCAO_COBRANCA
                                              WHERE (:FILTRA_DATA_BASE = 0
                                                     OR (:FILTRA_DATA_BASE = 1 AND IT.DATA = :DATA_BASE))
                                                AND NVL(:INSTRUCAO_COBRANCA, 0) = 1) I
                                      WHERE I.ORDEM = 1) INS
                            ON INS.SEQUENCIAL_TITULO_RECEBER = VT.SEQUENCIAL_TITULO_RECEBER
                         WHERE (:CODIGO_EMPRESA = 0 OR VT.CODIGO_EMPRESA = :CODIGO_EMPRESA)
                           AND (:CODIGO_EMPRESA_LOCAL = 0 OR VT.CODIGO_EMPRESA_LOCAL = :CODIGO_EMPRESA_LOCAL)
                           AND (:CLIENTE_MATRIZ IS NULL OR NVL(VT.CNPJ_MATRIZ_CLIENTE, 'X') = :CLIENTE_MATRIZ)
                           AND (:CLIENTE = 0 OR VT.CODIGO_CLIENTE = :CLIENTE)
                           AND VT.TIPO = 'P'
                           AND (VT.DATA_BAIXA IS NULL OR VT.DATA_BAIXA > :DATA_BASE)
                           AND (:GRUPO = 0 OR NVL(VT.CODIGO_GRUPO_EMPENHO, 0) = :GRUPO)
                           AND (:CONTA = 0 OR NVL(VT.CODIGO_EMPENHO, 0) = :CONTA)
                           AND (:imprimir_cheques = 1 OR (VT.TIPO_DOC <> 'CHE' AND :imprimir_cheques = 0))
                           AND VT.DATA_EMISSAO <= :DATA_BASE
                           AND (VT.ORIGEM IS NULL
                                OR VT.ORIGEM IN (SELECT CARACTER FROM KOVRA.CLAUSULA_IN WHERE CHAVE = 5))
                           AND ((:VENCIMENTO = 1 AND VT.DATA_VENCIMENTO BETWEEN :DATA_INICIAL AND :DATA_FINAL)
                                OR (:VENCIMENTO = 0 AND VT.DATA_VENCIMENTO = VT.DATA_VENCIMENTO))
                           AND (:REGIAO = 0 OR NVL(VT.SEQUENCIAL_REGIAO_VENDA, 0) = :REGIAO)
                           AND (:REPRESENTANTE = 0 OR NVL(VT.CODIGO_REPRESENTANTE, 0) = :REPRESENTANTE)
                           /*BORDERO(I)*/AND VT.SEQUENCIAL_BORDERO       = :SEQUENCIAL_BORDERO /*BORDERO(F)*/
                           AND (:LISTAR_TITULOS_BORDERO = 1
                                OR (:LISTAR_TITULOS_BORDERO = 0 AND VT.SEQUENCIAL_BORDERO IS NULL))
                           AND (:LISTAR_TITULOS_BORDERO = 1
                                OR (:LISTAR_TITULOS_BORDERO = 0 AND VT.SEQUENCIAL_BORDERO IS NULL))) T
                 WHERE T.VALOR_ABERTO > 0) V) R
 WHERE (:CODIGO_INDICE = 0 OR R.CODIGO_INDICE = :CODIGO_INDICE)
   AND (:CODIGO_INSTRUCAO_COBRANCA = 0 OR NVL(R.CODIGO_INSTRUCAO_COBRANCA, 0) = :CODIGO_INSTRUCAO_COBRANCA)
 ORDER BY R.QUEBRA1,
          R.QUEBRA2,
          R.QUEBRA3,
          R.DESCRICAO_QUEBRA1,
          R.DESCRICAO_QUEBRA2,
          R.DESCRICAO_QUEBRA3,
          R.CODIGO_EMPRESA,
          R.CODIGO_EMPRESA_LOCAL,
          R.DATA_EMISSAO,
          R.DATA_VENCIMENTO,
          R.PRAZO,
          R.SEQUENCIAL_TITULO_RECEBER,
          R.NUMERO_TITULO,
          R.HISTORICO,
          R.CODIGO_CLIENTE,
          R.RAZAO_SOCIAL_CLIENTE,
          R.CODIGO_EMPENHO,
          R.DESCRICAO_EMPENHO)SQL");
}

// Needs no binds and yields at most one row, since ROWNUM cuts the result after the joins. An
// empty CONFIG_KOVRA yields no row at all, so a caller has to check for that before reading a
// column; relatorio() then returns nothing either, because it cross joins the same table. The
// three symbols match what setCifraNacional, setCifraEstrangeira1 and setCifraEstrangeira2 of
// RelatorioPendentesReceber take. The two foreign codes come along so that a currency that isn't
// configured can be told from one that merely lacks a symbol.
QString cifras() {
    // INDICE is joined once per currency because each code needs a row of its own, and the aliases
    // keep the three CIFRA columns apart. The joins must stay outer: with national currency 1,
    // first foreign currency 2 and a null second one, the row still arrives with the first two
    // symbols and a null CIFRA_ESTRANGEIRA2, whereas an inner join would lose the national symbol
    // as well. A code with no entry in INDICE gives a null symbol in the same way. ROWNUM = 1 has
    // no ORDER BY, so which row it takes is only certain while CONFIG_KOVRA holds a single one.
    return QStringLiteral(R"SQL(SELECT CS.MOEDA_ESTRANGEIRA1,
       CS.MOEDA_ESTRANGEIRA2,
       CS.CODIGO_PAIS_EMPRESA,
       INA.CIFRA CIFRA_NACIONAL,
       IE1.CIFRA CIFRA_ESTRANGEIRA1,
       IE2.CIFRA CIFRA_ESTRANGEIRA2
  FROM KOVRA.CONFIG_KOVRA CS
  LEFT JOIN KOVRA_FIN.INDICE INA
    ON INA.CODIGO_INDICE = CS.MOEDA_NACIONAL
  LEFT JOIN KOVRA_FIN.INDICE IE1
    ON IE1.CODIGO_INDICE = CS.MOEDA_ESTRANGEIRA1
  LEFT JOIN KOVRA_FIN.INDICE IE2
    ON IE2.CODIGO_INDICE = CS.MOEDA_ESTRANGEIRA2
 WHERE ROWNUM = 1)SQL");
}

} // namespace pendrec::pendentes::RelatorioSql
