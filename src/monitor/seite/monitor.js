// The monitor page: follows the program's event stream and shows the idle view (clock, lines,
// last dispatches) or the station's current alarm. Texts are set as text only, never as HTML.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const Stille = 30000; // without any news this long, the page asks itself
  let lage = null;
  let versatz = 0; // the program's clock minus this browser's
  let quelle = null;
  let letzteNachricht = Date.now();
  let gezeigt = ''; // the alarm on screen, by its evaluation time

  const jetzt = () => Date.now() + versatz;
  const zeit = (iso) => new Date(iso).getTime();
  const zwei = (n) => String(n).padStart(2, '0');
  const uhrzeit = (t, sekunden) => {
    const d = new Date(t);
    return zwei(d.getHours()) + ':' + zwei(d.getMinutes()) + (sekunden ? ':' + zwei(d.getSeconds()) : '');
  };
  const tag = (t) => { const d = new Date(t); return zwei(d.getDate()) + '.' + zwei(d.getMonth() + 1) + '.'; };
  const setzen = (id, text) => { $(id).textContent = text || ''; };

  function verbindungZeigen(gut) {
    $('verbindung').hidden = gut;
  }

  function leitung(id, verbunden, detail) {
    $(id).classList.toggle('gut', verbunden);
    setzen(id + '-detail', detail);
  }

  function ortText(a) {
    return [a.Strasse, a.Ort].filter((s) => s).join(', ');
  }

  function letzteZeigen(liste) {
    const ol = $('letzte');
    ol.replaceChildren();
    for (const a of liste) {
      const li = document.createElement('li');
      li.classList.toggle('andere', !a.Vollalarm);
      const t = zeit(a.Ausgewertet);
      const teile = [
        ['wann', tag(t) + ' ' + uhrzeit(t, false)],
        ['was', a.Stichwort + (a.Erneut ? ' (erneut)' : '')],
        ['wo', a.Vollalarm ? ortText(a) : 'andere Einheit: ' + a.Einheit],
      ];
      for (const [klasse, text] of teile) {
        const span = document.createElement('span');
        span.className = klasse;
        span.textContent = text;
        li.appendChild(span);
      }
      ol.appendChild(li);
    }
    if (!liste.length) {
      const li = document.createElement('li');
      li.textContent = 'Noch keine Depesche.';
      ol.appendChild(li);
    }
  }

  function angabenZeigen(a) {
    const dl = $('a-angaben');
    dl.replaceChildren();
    const s = a.StichwortZeile || {};
    const o = a.OrtZeile || {};
    const zeilen = [
      ['Objekt', [a.Einsatzobjekt, a.Gebaeudeart].filter((x) => x).join(' \u2013 ')],
      ['Person', a.Hilfesuchender],
      ['Lage', [a.Sachverhalt, a.ZoObjekt].filter((x) => x).join(' ')],
      ['Ausr\u00fcckeordnung', s.Ausrueckeordnung],
      ['Hinweise', o.Hinweise],
      ['Anfahrt', o.Anfahrt],
      ['Hydranten', o.Hydranten],
    ];
    for (const [name, wert] of zeilen) {
      if (!wert) continue;
      const dt = document.createElement('dt');
      dt.textContent = name;
      const dd = document.createElement('dd');
      dd.textContent = wert;
      dl.append(dt, dd);
    }
  }

  function alarmZeigen(a) {
    const s = a.StichwortZeile || {};
    setzen('a-stichwort', a.Stichwort);
    setzen('a-meldung', s.Meldung || a.Sachverhalt);
    // Only a flag that arrived: a cut telegram's is null and says nothing either way.
    $('a-sonderrechte').hidden = a.Sonderrechte !== true;
    $('a-unvollstaendig').hidden = !a.Unvollstaendig;
    $('a-erneut').hidden = !a.Erneut;
    setzen('a-strasse', a.Strasse + (a.Segment ? ' ' + a.Segment : ''));
    setzen('a-ort', a.Ort);
    angabenZeigen(a);
    if (gezeigt !== a.Ausgewertet) {
      for (const kasten of document.querySelectorAll('.rollt')) kasten.scrollTop = 0;
      const karte = $('a-karte');
      karte.hidden = true;
      karte.src = 'karte.png?alarm=' + encodeURIComponent(a.Ausgewertet);
    }
  }

  function ansicht(name, alarm) {
    const body = document.body;
    const kennung = alarm ? alarm.Ausgewertet : '';
    if (body.dataset.ansicht !== name || gezeigt !== kennung) {
      body.dataset.ansicht = name;
      body.dataset.alarm = kennung;
      body.dataset.seit = String(Date.now());
    }
    $('ruhe').hidden = name !== 'ruhe';
    $('alarm').hidden = name !== 'alarm';
  }

  function lageZeigen(neu) {
    lage = neu;
    letzteNachricht = Date.now();
    versatz = zeit(neu.Zeit) - Date.now();
    setzen('feuerwehr', neu.Feuerwehr ? 'Feuerwehr ' + neu.Feuerwehr : 'Feuerwehr');
    const ein = neu.Leitungen.Eingang;
    leitung('eingang', ein.verbunden,
      (ein.verbunden ? 'verbunden' : 'getrennt') +
      (ein.letzteDaten ? ', zuletzt ' + tag(zeit(ein.letzteDaten)) + ' ' + uhrzeit(zeit(ein.letzteDaten), true) : ''));
    leitung('ausgang', neu.Leitungen.Ausgang.verbunden, neu.Leitungen.Ausgang.verbunden ? 'verbunden' : 'getrennt');
    // During an alarm too: a line that is down means the next alarm will not come.
    $('a-eingang').classList.toggle('getrennt', !ein.verbunden);
    setzen('a-eingang', ein.verbunden ? 'Eingang verbunden' : 'Eingang getrennt \u2013 keine Alarme');
    letzteZeigen(neu.Letzte);
    if (neu.Aktuell) {
      alarmZeigen(neu.Aktuell);
      ansicht('alarm', neu.Aktuell);
      gezeigt = neu.Aktuell.Ausgewertet;
    } else {
      ansicht('ruhe', null);
      gezeigt = '';
    }
    takt();
  }

  // Once a second: clock, minutes since the alarm, the line about another unit's dispatch.
  function takt() {
    const t = jetzt();
    const d = new Date(t);
    setzen('uhr', uhrzeit(t, false));
    setzen('datum', d.toLocaleDateString('de-DE', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }));
    if (!lage) return;
    if (lage.Aktuell) {
      const minuten = Math.max(0, Math.floor((t - alarmiert(lage.Aktuell)) / 60000));
      setzen('a-seit', 'seit ' + minuten + ' Min.');
    }
    const neueste = lage.Letzte[0];
    const andere = neueste && !neueste.Vollalarm && t - zeit(neueste.Ausgewertet) < lage.Anzeigedauer * 60000;
    $('hinweis').hidden = !andere;
    if (andere) {
      setzen('hinweis', 'Depesche f\u00fcr ' + neueste.Einheit + ': ' +
        [neueste.Stichwort, ortText(neueste)].filter((x) => x).join(' \u2013 ') +
        ' (' + uhrzeit(zeit(neueste.Ausgewertet), false) + ')');
    }
  }

  // A repetition (F3) counts from the first alarm: its record keeps the moment it came.
  function alarmiert(a) {
    const erstes = a.Erneut ? zeit(a.Zeitpunkt) : NaN;
    return Number.isFinite(erstes) ? erstes : zeit(a.Ausgewertet);
  }

  // Boxes whose text is longer than they are scroll by themselves, slowly, with a pause at
  // each end; a finger or a wheel takes over for a while.
  const Rollen = { schritt: 1, takt: 40, pauseOben: 3000, pauseUnten: 3000, hand: 20000 };
  const gerollt = new WeakMap();
  function rollen() {
    const jetztMs = Date.now();
    for (const kasten of document.querySelectorAll('.rollt')) {
      const z = gerollt.get(kasten) || { warten: jetztMs + Rollen.pauseOben };
      gerollt.set(kasten, z);
      const ueber = kasten.scrollHeight - kasten.clientHeight;
      if (ueber <= 1 || kasten.offsetParent === null || jetztMs < z.warten) continue;
      if (kasten.scrollTop >= ueber - 1) {
        if (!z.unten) { z.unten = true; z.warten = jetztMs + Rollen.pauseUnten; continue; }
        z.unten = false;
        kasten.scrollTop = 0;
        z.warten = jetztMs + Rollen.pauseOben;
        continue;
      }
      kasten.scrollTop += Rollen.schritt;
    }
  }
  for (const art of ['wheel', 'touchstart', 'pointerdown', 'keydown']) {
    document.addEventListener(art, (e) => {
      const kasten = e.target.closest && e.target.closest('.rollt');
      for (const k of kasten ? [kasten] : document.querySelectorAll('.rollt'))
        gerollt.set(k, { warten: Date.now() + Rollen.hand });
    }, { passive: true });
  }

  function verbinden() {
    if (quelle) quelle.close();
    quelle = new EventSource('ereignisse');
    quelle.addEventListener('open', () => verbindungZeigen(true));
    quelle.addEventListener('lage', (e) => {
      verbindungZeigen(true);
      lageZeigen(JSON.parse(e.data));
    });
    quelle.addEventListener('error', () => {
      verbindungZeigen(false);
      // The browser tries again by itself unless the answer was a refusal.
      if (quelle.readyState === EventSource.CLOSED) setTimeout(verbinden, 5000);
    });
  }

  // A connection that died without a word (a tablet out of the wireless network) is noticed
  // by asking for the state when nothing came for a while.
  async function nachfragen() {
    if (Date.now() - letzteNachricht < Stille) return;
    const abbruch = new AbortController();
    const frist = setTimeout(() => abbruch.abort(), 5000);
    try {
      const antwort = await fetch('api/lage', { signal: abbruch.signal, cache: 'no-store' });
      if (!antwort.ok) throw new Error(String(antwort.status));
      lageZeigen(await antwort.json());
    } catch (fehler) {
      verbindungZeigen(false);
      verbinden();
      letzteNachricht = Date.now();
    } finally {
      clearTimeout(frist);
    }
  }

  $('a-karte').addEventListener('load', () => { $('a-karte').hidden = false; });
  $('a-karte').addEventListener('error', () => { $('a-karte').hidden = true; });
  setInterval(takt, 1000);
  setInterval(rollen, Rollen.takt);
  setInterval(nachfragen, 5000);
  takt();
  verbinden();
})();
