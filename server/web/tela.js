// The report on screen (/relatorios/ID/tela): a tree grid whose groups start closed with their
// totals and open, by click or keyboard, into their groups or their titles, fetched a page at a
// time from /relatorios/ID/grupos/...; the column buttons sort the titles within each group.
// Keyboard as the ARIA tree-grid pattern has it: one row in the tab order (roving tabindex),
// arrows move and open or close, Enter opens and closes, Home and End go to the ends.
'use strict';
(function () {
  var grade = document.getElementById('tela');
  if (!grade) return;
  var corpo = grade.tBodies[0];
  var aviso = document.getElementById('tela-aviso');
  var raiz = '/relatorios/' + grade.getAttribute('data-relatorio') + '/grupos';
  var colunas = Array.prototype.map.call(grade.tHead.querySelectorAll('th[data-coluna]'),
                                         function (th) { return th.getAttribute('data-coluna'); });
  var somas = ['valor_bruto', 'acrescimo', 'desconto', 'liquido', 'liquido_atualizado'];
  var ordem = '', sentido = 'asc';
  var numero = new Intl.NumberFormat('pt-BR', {minimumFractionDigits: 2, maximumFractionDigits: 2});
  var inteiro = new Intl.NumberFormat('pt-BR', {maximumFractionDigits: 0});

  function pedir(url) {
    return fetch(url, {headers: {Accept: 'application/json'}, credentials: 'same-origin'})
      .then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.json();
      });
  }
  function falhou() { aviso.textContent = 'Não foi possível carregar os dados; tente de novo.'; }
  function nivel(linha) { return Number(linha.getAttribute('aria-level')); }
  function celula(texto, valor, classe) {
    var td = document.createElement('td');
    td.setAttribute('role', 'gridcell');
    td.textContent = texto;
    if (valor !== undefined && valor !== null) td.setAttribute('data-valor', String(valor));
    if (classe) td.className = classe;
    return td;
  }
  function texto(coluna, v) {
    if (v === null || v === undefined) return '';
    if (typeof v === 'number')
      return somas.indexOf(coluna) >= 0 ? numero.format(v) : coluna === 'prazo' ? inteiro.format(v) : String(v);
    if (/^\d{4}-\d{2}-\d{2}$/.test(v)) return v.slice(8, 10) + '/' + v.slice(5, 7) + '/' + v.slice(0, 4);
    return String(v);
  }
  function linha(classe, n, posicao, tamanho) {
    var tr = document.createElement('tr');
    tr.setAttribute('role', 'row');
    tr.className = classe;
    tr.setAttribute('aria-level', String(n));
    if (posicao) {
      tr.setAttribute('aria-posinset', String(posicao));
      tr.setAttribute('aria-setsize', String(tamanho));
    }
    tr.tabIndex = -1;
    return tr;
  }
  // The totals of a group (or the report) in the amount columns; the foreign currencies beside
  // the caption, as the printed footer has them.
  function totais(tr, lista, legenda) {
    var nacional = lista[0] || {}, estrangeiras = [];
    lista.slice(1).forEach(function (t) {
      if (t.liquido_atualizado) estrangeiras.push(t.cifra + ' ' + numero.format(t.liquido_atualizado));
    });
    tr.appendChild(celula(legenda + (estrangeiras.length ? ' · ' + estrangeiras.join(' · ') : '')));
    colunas.forEach(function (c) {
      if (somas.indexOf(c) >= 0) tr.appendChild(celula(texto(c, nacional[c]), nacional[c], 'numero'));
      else if (c === 'prazo' && nacional.prazo_medio !== undefined)
        tr.appendChild(celula(inteiro.format(nacional.prazo_medio), nacional.prazo_medio, 'numero'));
      else tr.appendChild(celula(''));
    });
  }
  function linhaGrupo(g, posicao, tamanho) {
    var tr = linha('grupo', g.nivel, posicao, tamanho);
    tr.setAttribute('aria-expanded', 'false');
    tr.setAttribute('data-caminho', g.caminho);
    tr.setAttribute('data-chave', g.chave === null ? '' : String(g.chave));
    tr.setAttribute('data-grupos', String(g.grupos));
    tr.setAttribute('data-titulos', String(g.titulos));
    totais(tr, g.totais, g.legenda);
    return tr;
  }
  function linhaTitulo(t, n, caminho, posicao, tamanho) {
    var tr = linha('titulo', n, posicao, tamanho);
    tr.setAttribute('data-grupo', caminho);
    tr.appendChild(celula(''));
    colunas.forEach(function (c) {
      var numerica = typeof t[c] === 'number' && c.indexOf('codigo') !== 0 && c !== 'numero_titulo' &&
                     c !== 'sequencial_titulo_receber';
      tr.appendChild(celula(texto(c, t[c]), t[c], numerica ? 'numero' : ''));
    });
    return tr;
  }
  function linhaMais(n, caminho, proxima, carregados, total, titulos) {
    var tr = linha('mais', n);
    tr.setAttribute('data-grupo', caminho);
    tr.setAttribute('data-proxima', String(proxima));
    tr.setAttribute('data-tipo', titulos ? 'titulos' : 'grupos');
    var td = celula('Mostrar mais ' + (titulos ? 'títulos' : 'grupos') + ' (' + carregados + ' de ' + total + ')');
    td.colSpan = colunas.length + 1;
    tr.appendChild(td);
    return tr;
  }
  function url(caminho, titulos, pagina) {
    var u = raiz + (caminho ? '/' + caminho : '') + (titulos ? '/titulos' : '') + '?pagina=' + pagina;
    if (titulos && ordem) u += '&ordem=' + encodeURIComponent(ordem) + '&sentido=' + sentido;
    return u;
  }
  // Loads one page of a group's groups or titles and puts its rows before `antes` (or at the
  // end); a "more" row follows while pages remain.
  function carregar(caminho, n, titulos, pagina, antes) {
    return pedir(url(caminho, titulos, pagina)).then(function (d) {
      var itens = titulos ? d.titulos : d.grupos;
      var por = titulos ? 100 : 200;
      var feitas = document.createDocumentFragment();
      itens.forEach(function (item, i) {
        var posicao = pagina * por + i + 1;
        feitas.appendChild(titulos ? linhaTitulo(item, n, caminho, posicao, d.total)
                                   : linhaGrupo(item, posicao, d.total));
      });
      var carregados = Math.min(d.total, (pagina + 1) * por);
      if (pagina + 1 < d.paginas)
        feitas.appendChild(linhaMais(n, caminho, pagina + 1, carregados, d.total, titulos));
      corpo.insertBefore(feitas, antes || null);
      aviso.textContent = carregados + ' de ' + d.total + (titulos ? ' títulos' : ' grupos') + ' mostrados.';
    });
  }
  function seguinte(tr) { return tr.nextElementSibling; }
  // The rows inside a group row: those after it with a deeper level.
  function dentro(tr) {
    var lista = [], n = nivel(tr);
    for (var r = seguinte(tr); r && nivel(r) > n; r = seguinte(r)) lista.push(r);
    return lista;
  }
  function mostrar(tr) {
    var oculto = Infinity;
    dentro(tr).forEach(function (r) {
      var n = nivel(r);
      if (n > oculto) { r.hidden = true; return; }
      oculto = Infinity;
      r.hidden = false;
      if (r.classList.contains('grupo') && r.getAttribute('aria-expanded') !== 'true') oculto = n;
    });
  }
  function abrir(tr) {
    if (tr.getAttribute('aria-expanded') !== 'false') return Promise.resolve();
    tr.setAttribute('aria-expanded', 'true');
    if (tr.hasAttribute('data-carregado')) { mostrar(tr); return Promise.resolve(); }
    tr.setAttribute('data-carregado', '');
    tr.setAttribute('aria-busy', 'true');
    var titulos = Number(tr.getAttribute('data-grupos')) === 0;
    return carregar(tr.getAttribute('data-caminho'), nivel(tr) + 1, titulos, 0, seguinte(tr))
      .catch(function () { tr.removeAttribute('data-carregado'); tr.setAttribute('aria-expanded', 'false'); falhou(); })
      .then(function () { tr.removeAttribute('aria-busy'); });
  }
  function fechar(tr) {
    if (tr.getAttribute('aria-expanded') !== 'true') return;
    tr.setAttribute('aria-expanded', 'false');
    dentro(tr).forEach(function (r) { r.hidden = true; });
  }
  function mais(tr) {
    if (tr.hasAttribute('aria-busy')) return;
    tr.setAttribute('aria-busy', 'true');
    var anterior = tr.previousElementSibling;
    carregar(tr.getAttribute('data-grupo'), nivel(tr), tr.getAttribute('data-tipo') === 'titulos',
             Number(tr.getAttribute('data-proxima')), tr)
      .then(function () {
        tr.remove();
        focar(seguinte(anterior) || anterior);
      }, function () { tr.removeAttribute('aria-busy'); falhou(); });
  }
  function focar(tr) {
    if (!tr) return;
    corpo.querySelectorAll('tr[tabindex="0"]').forEach(function (r) { r.tabIndex = -1; });
    tr.tabIndex = 0;
    tr.focus();
  }
  function visiveis() {
    return Array.prototype.filter.call(corpo.rows, function (r) { return !r.hidden; });
  }
  function pai(tr) {
    var n = nivel(tr);
    for (var r = tr.previousElementSibling; r; r = r.previousElementSibling)
      if (nivel(r) < n) return r;
    return null;
  }
  function agir(tr) {
    if (tr.classList.contains('grupo')) {
      if (tr.getAttribute('aria-expanded') === 'true') fechar(tr); else abrir(tr);
    } else if (tr.classList.contains('mais')) {
      mais(tr);
    }
  }
  corpo.addEventListener('click', function (e) {
    var tr = e.target.closest('tr');
    if (!tr || !corpo.contains(tr)) return;
    focar(tr);
    agir(tr);
  });
  corpo.addEventListener('keydown', function (e) {
    var tr = e.target.closest('tr');
    if (!tr) return;
    var lista = visiveis(), i = lista.indexOf(tr), grupo = tr.classList.contains('grupo');
    switch (e.key) {
    case 'ArrowDown': focar(lista[i + 1]); break;
    case 'ArrowUp': focar(lista[i - 1]); break;
    case 'Home': focar(lista[0]); break;
    case 'End': focar(lista[lista.length - 1]); break;
    case 'ArrowRight':
      if (grupo && tr.getAttribute('aria-expanded') === 'false') abrir(tr);
      else if (grupo) focar(lista[i + 1]);
      break;
    case 'ArrowLeft':
      if (grupo && tr.getAttribute('aria-expanded') === 'true') fechar(tr);
      else focar(pai(tr));
      break;
    case 'Enter':
    case ' ':
      agir(tr);
      break;
    default:
      return;
    }
    e.preventDefault();
  });
  // Sorting reloads the titles of every group that has them, from their first page.
  grade.tHead.addEventListener('click', function (e) {
    var th = e.target.closest('th[data-coluna]');
    if (!th) return;
    var coluna = th.getAttribute('data-coluna');
    sentido = coluna === ordem && sentido === 'asc' ? 'desc' : 'asc';
    ordem = coluna;
    grade.tHead.querySelectorAll('th[data-coluna]').forEach(function (h) {
      h.setAttribute('aria-sort', h === th ? (sentido === 'asc' ? 'ascending' : 'descending') : 'none');
    });
    corpo.querySelectorAll('tr.titulo, tr.mais[data-tipo="titulos"]').forEach(function (r) { r.remove(); });
    var abertos = [];
    corpo.querySelectorAll('tr.grupo[data-carregado][data-grupos="0"]').forEach(function (g) {
      g.removeAttribute('data-carregado');
      if (g.getAttribute('aria-expanded') === 'true' && !g.hidden) {
        g.setAttribute('aria-expanded', 'false');
        abertos.push(abrir(g));
      } else {
        g.setAttribute('aria-expanded', 'false');
      }
    });
    if (!corpo.querySelector('tr.grupo') && !corpo.querySelector('tr.titulo'))
      abertos.push(carregar('', 1, true, 0, null));
    Promise.all(abertos).then(function () {
      grade.setAttribute('data-ordenado', ordem + ' ' + sentido);
    });
  });
  var rodape = document.getElementById('tela-total');
  rodape.textContent = '';
  totais(rodape, JSON.parse(rodape.getAttribute('data-totais')), 'Total do relatório');
  // The report's outermost groups, or its titles when it has no grouping.
  pedir(url('', false, 0)).then(function (d) {
    return d.grupos.length ? carregar('', 1, false, 0, null) : carregar('', 1, true, 0, null);
  }).then(function () {
    var primeira = corpo.rows[0];
    if (primeira) primeira.tabIndex = 0;
    grade.setAttribute('data-pronto', '');
  }, falhou);
})();
