// The page around the game: the canvas at 4:3, the game's files (read-only, fetched from beside
// the page) and the player's (kept in the browser's IndexedDB), sound through Web Audio, and
// the buttons that download and upload the player's files.
'use strict';

// The page's program: the PC of the game directory, started as the game's command starts it.
const programScript = 'ruckon.js';

const dataFolder = '/data';      // the game's files, as installed: read-only
// The programs of the page's PC, by their files in the game directory.
const programFiles = ['run', 'setup', 'SETUP', 'mixstow', 'mixback', 'intro.exe', 'DMP', 'ruckon'];
const playerFolder = '/player';  // the player's files: ruckon.cfg, hiscores.dat, voice.vol
// Each program of the launch records itself (%p is its name); the game's is the last game's.
const recordingPattern = 'last-%p.rec';
const recordingName = 'last-ruckon.rec';
// An uploaded recording, kept in the player's folder until the next one, watched at `?watch`
// (with no code: `?watch=CODE` watches a game between two pages).
const watchedName = 'watched.rec';
const recordingCap = 32 * 1024 * 1024;

const params = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { willReadFrequently: true });
const message = document.getElementById('message');
const terminal = document.getElementById('terminal');

// What the tests read: the shots a script asks for, the retraces shown, the times of the first
// picture and of the first in mode 19 (the intro's), the text screen, the programs' heap.
const ruckon = window.ruckon = {
  shots: {}, frames: 0, draws: 0, firstPictureMs: null, introPictureMs: null, exitCode: null,
  started: false, audio: null, analyser: null,
  screenText: () => UTF8ToString(Module._ruckon_screen_text()),
  heapBytes: () => Module._ruckon_heap_bytes(),
  // The 320x200 screen's palette indices as base64, or null outside mode 19.
  screenIndices: () => {
    const at = Module._ruckon_screen_indices();
    if (!at) return null;
    const bytes = HEAPU8.subarray(at, at + 64000);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x4000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x4000));
    return btoa(text);
  },
};

function say(text) {
  message.textContent = text;
  message.hidden = !text;
}

function fail(text) {
  say(text);
  canvas.style.visibility = 'hidden';
}

// The picture is the largest 4:3 that fits the stage, at a whole-number scale of 320x240 where
// that fills at least nine tenths of it, smoothly fitted otherwise (`?scale=fill` always fits,
// `?scale=integer` always takes the whole number). The bar goes beside the picture where that
// leaves the picture more room than under it.
const scaleChoice = params.get('scale');
function pictureScale(w, h) {
  const fits = Math.min(w / 320, h / 240);
  const whole = Math.floor(fits);
  // Nine tenths of the largest 4:3 of the whole viewport, with a pixel to spare.
  const largest = Math.min(innerWidth / 320, innerHeight / 240);
  const fills = 320 * whole >= 0.9 * 320 * largest + 1;
  if (whole >= 1 && (scaleChoice === 'integer' || (scaleChoice !== 'fill' && fills)))
    return { k: whole, sharp: true, fits };
  return { k: fits, sharp: false, fits };
}
function fit() {
  const stage = document.getElementById('stage');
  let best = null;
  for (const side of [false, true]) {
    document.body.classList.toggle('side', side);
    const scale = pictureScale(stage.clientWidth, stage.clientHeight);
    if (!best || scale.fits > best.fits) best = Object.assign({ side }, scale);
  }
  document.body.classList.toggle('side', best.side);
  canvas.style.width = Math.floor(320 * best.k) + 'px';
  canvas.style.height = Math.floor(240 * best.k) + 'px';
  canvas.classList.toggle('sharp', best.sharp);
}
window.addEventListener('resize', fit);
if (window.visualViewport) window.visualViewport.addEventListener('resize', fit);
document.addEventListener('fullscreenchange', fit);
// The right button is the game's, not the browser's menu.
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

// Fullscreen: the button, F11 and Alt+Enter, all the page's own: the game never sees them.
ruckon.fullscreenToggles = 0;
function toggleFullscreen() {
  ++ruckon.fullscreenToggles;
  const page = document.documentElement;
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (page.requestFullscreen) {
    page.requestFullscreen().catch((e) => note('Fullscreen is not available here: ' + e.message));
  } else {
    note('This browser has no fullscreen for a page.');
  }
}
function fullscreenKey(event) {
  return event.key === 'F11' || (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter'));
}
for (const type of ['keydown', 'keyup']) {
  window.addEventListener(type, (event) => {
    if (!fullscreenKey(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (type === 'keydown' && !event.repeat) toggleFullscreen();
  }, true);
}
document.getElementById('fullscreen').onclick = toggleFullscreen;

function note(text) {
  document.getElementById('note').textContent = text;
}

// ---- keys by touch ----

// A key of the page's own goes to the game as the PC's key with that make code, tapped.
function tapKey(code) {
  if (ruckon.started && ruckon.exitCode === null) Module._ruckon_tap_key(code);
  canvas.focus({ preventScroll: true });
}
// The on-screen keyboard: what SETUP and the name entry need, by set-1 make codes.
const keyRows = [
  [['1', 2], ['2', 3], ['3', 4], ['4', 5], ['5', 6], ['6', 7], ['7', 8], ['8', 9], ['9', 10],
   ['0', 11]],
  [['Q', 16], ['W', 17], ['E', 18], ['R', 19], ['T', 20], ['Y', 21], ['U', 22], ['I', 23],
   ['O', 24], ['P', 25]],
  [['A', 30], ['S', 31], ['D', 32], ['F', 33], ['G', 34], ['H', 35], ['J', 36], ['K', 37],
   ['L', 38], ['-', 12]],
  [['Z', 44], ['X', 45], ['C', 46], ['V', 47], ['B', 48], ['N', 49], ['M', 50], ['.', 52],
   ['\u2191', 72], ['\u2193', 80]],
  [['Esc', 1, 'wide'], ['Space', 57, 'wide'], ['\u232b', 14, 'wide'], ['Enter', 28, 'wide'],
   ['\u2190', 75], ['\u2192', 77]],
];
const keys = document.getElementById('keys');
for (const row of keyRows) {
  for (const [label, code, wide] of row) {
    const key = document.createElement('button');
    key.type = 'button';
    key.textContent = label;
    key.dataset.code = code;
    if (wide) key.className = 'wide';
    key.onclick = () => tapKey(code);
    keys.appendChild(key);
  }
}
const showKeys = document.getElementById('show-keys');
showKeys.onclick = () => {
  keys.hidden = !keys.hidden;
  showKeys.setAttribute('aria-pressed', String(!keys.hidden));
  fit();
};
document.getElementById('tap-esc').onclick = () => tapKey(1);
document.getElementById('tap-pause').onclick = () => tapKey(25);
// SETUP asks its questions at the next start; the address forgets the request once read.
document.getElementById('setup').onclick = () => {
  const next = new URLSearchParams(location.search);
  next.delete('fresh');
  next.set('setup', '');
  location.search = next.toString();
};
const setupAsked = params.has('setup');
if (setupAsked) {
  const rest = new URLSearchParams(location.search);
  rest.delete('setup');
  history.replaceState(null, '', location.pathname + (rest.toString() ? '?' + rest : ''));
}
fit();

// The programs' standard output and error, under the picture: folded away, since the text
// screen shows the pages, and opened when the PC ends with a failure.
const output = document.getElementById('output');
// A line of the page's own in the log, for the player to see.
function log(line) {
  console.warn(line);
  toTerminal(line);
  output.open = true;
}
function toTerminal(line) {
  if (output.hidden) {
    output.hidden = false;
    fit();
  }
  terminal.textContent += line + '\n';
  terminal.scrollTop = terminal.scrollHeight;
}
output.addEventListener('toggle', fit);

// Characters of an output stream, gathered into lines.
function lineWriter(writeLine) {
  let bytes = [];
  return (code) => {
    if (code === null || code === 10) {
      writeLine(new TextDecoder().decode(new Uint8Array(bytes)));
      bytes = [];
    } else {
      bytes.push(code);
    }
  };
}

// ---- sound ----

// Browsers start sound only after the player's first key or click.
function startAudio() {
  if (ruckon.audio) {
    if (ruckon.audio.state === 'suspended') ruckon.audio.resume();
    return;
  }
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) {
    document.getElementById('note').textContent = 'This browser has no Web Audio: no music.';
    return;
  }
  try {
    ruckon.audio = new Context();
    ruckon.analyser = ruckon.audio.createAnalyser();
    ruckon.analyser.connect(ruckon.audio.destination);
  } catch (e) {
    document.getElementById('note').textContent = 'Sound is not available: ' + e.message;
  }
}
window.addEventListener('keydown', startAudio, true);
window.addEventListener('mousedown', startAudio, true);
window.addEventListener('touchend', startAudio, true);
if (params.has('autoplay')) startAudio();

// The program's blocks of sound, queued one after another through the analyser.
let audioNext = 0;
const audioSources = new Set();
function audioAhead() {
  const audio = ruckon.audio;
  if (!audio || audio.state !== 'running') return -1;
  return Math.max(0, audioNext - audio.currentTime);
}
function audioQueue(samples, frames, channels, rate) {
  const audio = ruckon.audio;
  const buffer = audio.createBuffer(channels, frames, rate);
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = samples[i * channels + c] / 32768;
  }
  const source = audio.createBufferSource();
  source.buffer = buffer;
  source.connect(ruckon.analyser);
  // After a gap (the tab was hidden, the program was busy) the music goes on from now.
  audioNext = Math.max(audioNext, audio.currentTime + 0.02);
  source.start(audioNext);
  audioNext += frames / rate;
  audioSources.add(source);
  source.onended = () => audioSources.delete(source);
}
function audioStop() {
  for (const source of audioSources) source.stop();
  audioSources.clear();
}

// ---- the player's files ----

let syncing = false, syncAgain = false, uploaded = null;
const stored = new Set();
function persist() {
  if (typeof FS === 'undefined') return;
  if (syncing) { syncAgain = true; return; }
  syncing = true;
  const upload = uploaded;
  uploaded = null;
  FS.syncfs(false, (error) => {
    syncing = false;
    if (error) reportStorage(error);
    else storageTrouble = false;
    if (!error && upload) stored.add(upload);
    if (syncAgain) { syncAgain = false; persist(); }
  });
}
// A storage that refuses (full, or taken away) is said once until it works again.
let storageTrouble = false;
function reportStorage(error) {
  if (storageTrouble) return;
  storageTrouble = true;
  const full = /quota/i.test(String(error && (error.name || error.message || error)));
  const text = full ? "The browser's storage for this page is full: the latest changes to your " +
                      'files are not kept. Download hiscores.dat to keep it.'
                    : "Your files could not be stored in the browser: " + error;
  note(text);
  log(text);
}
ruckon.storageTrouble = () => storageTrouble;
// Whether an upload has reached the browser's storage.
ruckon.stored = (name) => stored.has(name);
setInterval(persist, 1000);
document.addEventListener('visibilitychange', () => { if (document.hidden) persist(); });
window.addEventListener('pagehide', persist);

function download(name, saveAs) {
  let bytes;
  try {
    bytes = FS.readFile(playerFolder + '/' + name);
  } catch (e) {
    alert('There is no ' + name + ' yet.');
    return;
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = saveAs || name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}
document.getElementById('get-hiscores').onclick = () => download('hiscores.dat');
document.getElementById('get-recording').onclick = () => download(recordingName, 'last-game.rec');
// An upload is checked by the game's reader before anything is stored: a refused one says why and
// leaves the stored files as they were.
document.getElementById('put-hiscores').onchange = async (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (!file || !ruckon.started) return;
  // Only the first bytes are read: the reader refuses a file longer than a table by its size.
  FS.writeFile('/upload', new Uint8Array(await file.slice(0, 4096).arrayBuffer()));
  const refused = Module._ruckon_refuse_hiscores(file.size);
  FS.unlink('/upload');
  if (refused) {
    const text = 'The upload ' + file.name + ' is not taken: ' + UTF8ToString(refused) + '.';
    note(text);
    log(text);
    ruckon.refusals = (ruckon.refusals || 0) + 1;
    return;
  }
  // Written whole under another name and renamed over the old one, as the game writes it.
  const bytes = new Uint8Array(await file.arrayBuffer());
  FS.writeFile(playerFolder + '/.hiscores.upload', bytes);
  FS.rename(playerFolder + '/.hiscores.upload', playerFolder + '/hiscores.dat');
  uploaded = 'hiscores.dat';
  note('hiscores.dat is uploaded.');
  persist();
};

// A recording is checked by the recording reader, kept, and watched: the page starts again
// with the game replaying it.
document.getElementById('put-recording').onchange = async (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (!file || !ruckon.started) return;
  // One over the cap is refused by its size alone, unread.
  const bytes = file.size <= recordingCap ? new Uint8Array(await file.arrayBuffer()) : new Uint8Array(0);
  FS.writeFile('/upload', bytes);
  const refused = Module._ruckon_refuse_recording(file.size);
  FS.unlink('/upload');
  if (refused) {
    const text = 'The recording ' + file.name + ' cannot be watched: ' + UTF8ToString(refused) + '.';
    note(text);
    log(text);
    ruckon.refusals = (ruckon.refusals || 0) + 1;
    return;
  }
  FS.writeFile(playerFolder + '/' + watchedName, bytes);
  note('Starting the recording ' + file.name + '...');
  FS.syncfs(false, (error) => {
    if (error) {
      reportStorage(error);
      return;
    }
    const next = new URLSearchParams(location.search);
    for (const name of ['fresh', 'setup', 'script']) next.delete(name);
    next.set('watch', '');
    location.search = next.toString();
  });
};
// The code of a game between two pages that this page watches, or null.
const watchCode = params.get('watch') || null;
const watching = params.has('watch') && !watchCode;

// ---- a game of two pages ----

// Two pages play one game by a code: the hosting page (`?host`) opens a room at the lobby and is
// given the code, which the other page joins with (`?join=CODE`). They exchange a session
// description each through the lobby (`?lobby=URL`, the lobby's HTTP side, by default `lobby`
// beside the page) and talk through a WebRTC data channel that neither orders nor sends again,
// as the game's datagrams go between two desktops. While the game runs, pages that watch it
// (`?watch=CODE`) take a seat at the lobby, and the host's page opens a channel of its own to
// each, over which its program streams the game. The game's program reads the channels'
// messages, each with its channel's number (0 for the other page's), from `link.queue`
// (host/net/data_channel.cpp).
const link = {
  hosting: params.has('host'),
  code: params.get('join') || watchCode,
  lobby: (params.get('lobby') || new URL('lobby', location.href).href).replace(/\/+$/, ''),
  channel: null,
  watchers: new Map(),
  queue: [],
  settings: null,
  state: 'none',
};
// A recording is watched on one page alone.
link.wanted = (link.hosting || link.code !== null) && !watching;
// `?ice=relay` (for the tests) takes only the relay's path, as where no direct one exists.
const icePolicy = params.get('ice') === 'relay' ? 'relay' : 'all';
// `?net=lockstep` plays the matches in lockstep, as RUCKON_NET_MODE does on a desktop (the two
// pages must say the same, or they do not meet); rollback, the program's default, otherwise.
const netMode = params.get('net');
ruckon.link = link;
// Datagrams that came and are not yet read; beyond this many the oldest are dropped, as a
// socket's full buffer drops them.
const linkQueueCap = 1024;
// Pages that watch one game at once, as many as the host's program streams to.
const maxWatchers = 16;

const lobbyRefusals = {
  403: 'the lobby did not take this page for the room\'s',
  404: 'no game waits with that code',
  409: 'another page has joined that game already',
  413: 'the lobby refused a description too large',
  429: 'the lobby is asked too often from here: try again in a while',
  503: 'the lobby is full: try again in a while',
};

async function askLobby(method, path, body, refusals = {}) {
  let reply;
  try {
    reply = await fetch(link.lobby + path, {
      method, body, cache: 'no-store',
      // A plain text body keeps the request a simple one, which needs no preflight.
      headers: body === undefined ? {} : { 'Content-Type': 'text/plain' },
    });
  } catch (e) {
    throw new Error('the lobby at ' + link.lobby + ' cannot be reached');
  }
  if (reply.status === 204) return null;
  if (!reply.ok) {
    throw new Error(refusals[reply.status] || lobbyRefusals[reply.status] ||
                    'the lobby answered ' + reply.status);
  }
  return (reply.headers.get('Content-Type') || '').startsWith('application/json')
    ? reply.json() : reply.text();
}

// Until the browser has gathered its candidates (they travel in the description), at most 5 s.
function gathered(connection) {
  return new Promise((done) => {
    if (connection.iceGatheringState === 'complete') return done();
    connection.addEventListener('icegatheringstatechange', () => {
      if (connection.iceGatheringState === 'complete') done();
    });
    setTimeout(done, 5000);
  });
}

// What comes on a channel is queued with its number.
function queueFrom(channel, id) {
  channel.binaryType = 'arraybuffer';
  channel.onmessage = (event) => {
    if (!(event.data instanceof ArrayBuffer)) return;
    if (link.queue.length >= linkQueueCap) link.queue.shift();
    link.queue.push([id, new Uint8Array(event.data)]);
  };
}

function useChannel(channel) {
  queueFrom(channel, 0);
  channel.onclose = () => { link.state = 'closed'; };
  link.channel = channel;
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Whether the channel goes straight to the other page or through the relay, said in the log.
async function sayPath(connection) {
  const stats = await connection.getStats();
  let pair = null;
  stats.forEach((s) => {
    if (s.type === 'transport' && s.selectedCandidatePairId) pair = stats.get(s.selectedCandidatePairId);
  });
  const local = pair && stats.get(pair.localCandidateId);
  link.path = local ? local.candidateType : 'unknown';
  log('Connected to the other page ' +
      (link.path === 'relay' ? 'through the relay' : 'directly') + '.');
}

// Asks the lobby for `path` every half second until it has an answer, at most 2 minutes.
async function waitAtLobby(path) {
  for (const until = Date.now() + 120000; Date.now() < until; await pause(500)) {
    const got = await askLobby('GET', path);
    if (got !== null) return got;
  }
  throw new Error('the other page did not come within 2 minutes');
}

function opened(channel) {
  return new Promise((done, failed) => {
    if (channel.readyState === 'open') return done();
    channel.addEventListener('open', () => done());
    setTimeout(() => failed(new Error('no connection to the other page came about')), 30000);
  });
}

// The host: a room and its code, then the offer, then the answer; the program starts as soon
// as the code is known and waits on its page for the other.
async function hostGame() {
  const room = await askLobby('POST', '/open');
  link.settings = { RUCKON_NET_HOST: 'code', RUCKON_PAGE_CODE: room.code };
  link.shownCode = room.code;
  const watch = new URLSearchParams({ watch: room.code });
  if (params.has('lobby')) watch.set('lobby', params.get('lobby'));
  link.watchLink = location.origin + location.pathname + '?' + watch.toString();
  note('The code is ' + room.code + ': the other player joins with it on their page. ' +
       'Others watch the game at ' + link.watchLink);
  const connection = new RTCPeerConnection({ iceServers: room.ice, iceTransportPolicy: icePolicy });
  link.connection = connection;
  useChannel(connection.createDataChannel('game', { ordered: false, maxRetransmits: 0 }));
  const as = '?code=' + room.code + '&token=' + room.token;
  (async () => {
    await offerAndAnswer(connection, link.channel, as, () => { link.state = 'offered'; });
    await sayPath(connection);
    link.state = 'open';
    seatWatchers(room, as);
  })().catch((e) => {
    link.state = 'failed';
    log('The game of two pages: ' + e.message + '.');
    note('No game: ' + e.message + '.');
  });
}

// The host's side of a connection: its offer to the lobby, the answer from it, the channel open.
async function offerAndAnswer(connection, channel, as, offered = () => {}) {
  await connection.setLocalDescription(await connection.createOffer());
  await gathered(connection);
  await askLobby('POST', '/offer' + as, JSON.stringify(connection.localDescription));
  offered();
  await connection.setRemoteDescription(JSON.parse(await waitAtLobby('/answer' + as)));
  await opened(channel);
}

// While the game runs, the host asks the lobby every second for pages come to watch (which
// also keeps the room), and meets each through its seat with a connection of its own.
async function seatWatchers(room, as) {
  let next = 1;
  while (ruckon.exitCode === null) {
    await pause(1000);
    for (const [id, channel] of link.watchers) {
      if (channel.readyState === 'closed') {
        channel.connection.close();
        link.watchers.delete(id);
      }
    }
    if (link.watchers.size >= maxWatchers) continue;
    let seat;
    try {
      seat = await askLobby('GET', '/watcher' + as);
    } catch (e) {
      log('Watchers: ' + e.message + '.');
      continue;
    }
    if (seat === null) continue;
    // Each channel its own number, and so its own address for the program; one is given again
    // only after 60000 others.
    let id = next;
    while (link.watchers.has(id)) id = id % 60000 + 1;
    next = id % 60000 + 1;
    const connection = new RTCPeerConnection({ iceServers: room.ice, iceTransportPolicy: icePolicy });
    const channel = connection.createDataChannel('watch', { ordered: false, maxRetransmits: 0 });
    channel.connection = connection;
    queueFrom(channel, id);
    link.watchers.set(id, channel);
    offerAndAnswer(connection, channel, as + '&seat=' + seat.seat).then(() => {
      log('A page watches the game.');
    }).catch((e) => {
      log('A page that came to watch: ' + e.message + '.');
      connection.close();
      link.watchers.delete(id);
    });
  }
}

// The joiner: the room's seat, the host's offer, the answer; the program starts once the
// channel is open.
// A seat to watch the game of the code, waited for every 2 seconds while the game has not
// begun, at most 2 minutes.
async function watchSeat() {
  const notYet = 'the game of that code has not begun within 2 minutes';
  for (const until = Date.now() + 120000; Date.now() < until; await pause(2000)) {
    try {
      return await askLobby('POST', '/watch?code=' + encodeURIComponent(link.code), undefined, {
        409: notYet,
        503: 'as many pages watch that game as can: try again in a while',
      });
    } catch (e) {
      if (e.message !== notYet) throw e;
      note('The game of the code ' + link.code + ' has not begun yet: waiting.');
    }
  }
  throw new Error(notYet);
}

async function joinGame() {
  const seat = watchCode
    ? await watchSeat()
    : await askLobby('POST', '/join?code=' + encodeURIComponent(link.code));
  const as = '?code=' + encodeURIComponent(link.code) + '&token=' + seat.token;
  const what = watchCode ? 'Watching' : 'Joining';
  note(what + ' the game of the code ' + link.code + '...');
  const connection = new RTCPeerConnection({ iceServers: seat.ice, iceTransportPolicy: icePolicy });
  link.connection = connection;
  connection.ondatachannel = (event) => useChannel(event.channel);
  const offer = JSON.parse(await waitAtLobby('/offer' + as));
  await connection.setRemoteDescription(offer);
  await connection.setLocalDescription(await connection.createAnswer());
  await gathered(connection);
  await askLobby('POST', '/answer' + as, JSON.stringify(connection.localDescription));
  for (const until = Date.now() + 30000; !link.channel && Date.now() < until;) await pause(50);
  if (!link.channel) throw new Error('no connection to the other page came about');
  await opened(link.channel);
  await sayPath(connection);
  link.state = 'open';
  // The code as the lobby shows it, whatever the player typed.
  link.settings = watchCode ? { RUCKON_NET_WATCH: seat.code } : { RUCKON_NET_JOIN: seat.code };
  note((watchCode ? 'Watching' : 'Joined') + ' the game of the code ' + link.code + '.');
}

function playTwoPages(hosting) {
  const next = new URLSearchParams();
  for (const name of ['lobby', 'net']) if (params.has(name)) next.set(name, params.get(name));
  if (hosting) {
    next.set('host', '');
  } else {
    const code = prompt('The code the other player\'s page shows:');
    if (!code) return;
    next.set('join', code.trim());
  }
  location.search = next.toString();
}
document.getElementById('host-game').onclick = () => playTwoPages(true);
document.getElementById('join-game').onclick = () => playTwoPages(false);

// ---- the program ----

async function fetchBytes(name) {
  const reply = await fetch(name, { cache: 'no-cache' });
  if (!reply.ok) return null;
  return new Uint8Array(await reply.arrayBuffer());
}

// The game's files, listed in files.txt beside the page; one the server lacks is simply missing,
// as on a damaged disk.
async function fetchGameFiles() {
  const list = await fetch('files.txt', { cache: 'no-cache' }).then((r) => (r.ok ? r.text() : ''));
  const names = list.split('\n').map((s) => s.trim()).filter((s) => s);
  const files = await Promise.all(names.map(async (n) => [n, await fetchBytes(n)]));
  const script = params.get('script');
  return { files, script: script ? await fetchBytes(script) : null };
}

function prepareFolders(loaded) {
  FS.mkdir(dataFolder);
  for (const [name, bytes] of loaded.files) {
    if (!bytes) continue;
    FS.writeFile(dataFolder + '/' + name, bytes);
    FS.chmod(dataFolder + '/' + name, 0o444);
  }
  // The programs' files in the game folder, as EXEC finds a program by its file there; what
  // they run is the page's program table.
  for (const name of programFiles) {
    FS.writeFile(dataFolder + '/' + name, '');
    FS.chmod(dataFolder + '/' + name, 0o555);
  }
  FS.mkdir(playerFolder);
  FS.mount(IDBFS, {}, playerFolder);
  ENV.RUCKON_INSTALLED = dataFolder;
  if (setupAsked) ENV.RUCKON_PAGE_SETUP = '1';
  // A game of two pages: the program plays it over the data channel.
  for (const [name, value] of Object.entries(link.settings || {})) ENV[name] = value;
  if (link.settings && netMode !== null) ENV.RUCKON_NET_MODE = netMode;
  if (link.settings && loaded.script) ENV.RUCKON_NET_SCRIPT = '/merged.script';
  if (loaded.script) {
    // The test mode: the virtual clock and the input script, as the headless host runs.
    FS.writeFile('/script.txt', loaded.script);
    ENV.RUCKON_SCRIPT = '/script.txt';
  } else {
    ENV.RUCKON_RECORD = playerFolder + '/' + recordingPattern;
  }
  // The sound card's registers, shared by DMP and the game as in a session on the PC.
  FS.mkdir('/run');
  FS.mkdir('/run/user', 0o700);
  ENV.XDG_RUNTIME_DIR = '/run/user';
}

// A file or folder of the player's folder, removed with all it holds.
function removeTree(path) {
  if (FS.isDir(FS.lstat(path).mode)) {
    for (const name of FS.readdir(path))
      if (name !== '.' && name !== '..') removeTree(path + '/' + name);
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
}

function playerEntries() {
  return FS.readdir(playerFolder).filter((n) => n !== '.' && n !== '..');
}

// Every entry of the player's folder is a plain file the programs can read; one that is not is
// set aside under another name (damaged-NAME), with a line in the log, and the others are kept.
function setAsideDamaged() {
  for (const name of playerEntries()) {
    if (name.startsWith('damaged-')) continue;
    const path = playerFolder + '/' + name;
    let what = null;
    try {
      const mode = FS.lstat(path).mode;
      if (FS.isDir(mode)) what = 'a folder';
      else if (!FS.isFile(mode)) what = 'not a plain file';
      else FS.readFile(path);
    } catch (e) {
      what = 'unreadable';
    }
    if (!what) continue;
    let aside = 'damaged-' + name;
    for (let n = 2; FS.analyzePath(playerFolder + '/' + aside).exists; ++n)
      aside = 'damaged-' + n + '-' + name;
    try {
      FS.rename(path, playerFolder + '/' + aside);
      log('The stored ' + name + ' was damaged (' + what + ', not a file): it is set aside as ' +
          aside + ', and the other files are kept.');
    } catch (e) {
      log('The stored ' + name + ' was damaged (' + what + ') and could not be set aside: ' + e);
    }
  }
}

// Stored files are read before the program starts; `?fresh` forgets them first, whatever they
// are, and ends in a fresh start even when the storage cannot be written.
function readStoredFiles(done) {
  FS.syncfs(true, (error) => {
    if (error) log('The stored files could not be read: ' + error);
    if (params.has('fresh')) {
      for (const name of playerEntries()) {
        try {
          removeTree(playerFolder + '/' + name);
        } catch (e) {
          log('The stored ' + name + ' could not be removed: ' + e);
        }
      }
      FS.syncfs(false, (e) => {
        if (e) reportStorage(e);
        done();
      });
      return;
    }
    setAsideDamaged();
    // A recording to watch is replayed in place of a launch, and nothing is recorded.
    if (watching && FS.analyzePath(playerFolder + '/' + watchedName).exists) {
      delete ENV.RUCKON_RECORD;
      ENV.RUCKON_REPLAY = playerFolder + '/' + watchedName;
      note('Watching the uploaded recording.');
    }
    done();
  });
}

function restartOnKey() {
  const again = (event) => {
    if (event.type === 'keydown' && event.key !== 'Escape' && event.key !== 'Enter') return;
    // After a recording, the game itself.
    if (watching) location.search = '';
    else location.reload();
  };
  window.addEventListener('keydown', again);
  canvas.addEventListener('mousedown', again);
  canvas.addEventListener('touchend', again);
}

let picture = null;

// After the game has started, the service worker keeps the page's files for a visit offline.
function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').then((registration) => {
    ruckon.offlineReady = registration.active !== null;
    navigator.serviceWorker.ready.then(() => { ruckon.offlineReady = true; });
  }).catch((e) => toTerminal('The page cannot be kept for playing offline: ' + e.message));
}

async function start() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail("This browser cannot run WebAssembly, which Ruckon '97 needs in a web page.");
    return;
  }
  let loaded;
  try {
    loaded = await fetchGameFiles();
  } catch (e) {
    fail("The game's files could not be fetched: " + e.message);
    return;
  }
  if (link.wanted) {
    try {
      say(link.hosting ? 'Asking the lobby for a code...'
        : (watchCode ? 'Watching' : 'Joining') + ' the game of the code ' + link.code + '...');
      await (link.hosting ? hostGame() : joinGame());
      say('');
    } catch (e) {
      log('The game of two pages: ' + e.message + '.');
      fail('No game of two pages: ' + e.message + '.');
      return;
    }
  }
  window.Module = {
    canvas,
    preRun: [() => {
      // Standard output and error are plain lines, as a program's output into a pipe.
      FS.init(null, lineWriter(toTerminal), lineWriter((line) => {
        console.warn(line);
        toTerminal(line);
      }));

      prepareFolders(loaded);
      addRunDependency('stored-files');
      readStoredFiles(() => {
        FS.chdir(playerFolder);
        persist();
        removeRunDependency('stored-files');
      });
    }],
    onRuntimeInitialized: () => {
      say('');
      ruckon.started = true;
      canvas.focus();
      keepForOffline();
    },
    onExit: (code) => {
      ruckon.exitCode = code;
      if (code !== 0 && !output.hidden) output.open = true;
      audioStop();
      persist();
      note('Press Esc, click or touch the picture to start again.');
      restartOnKey();
    },
    onAbort: (what) => fail('The game stopped: ' + what),
    // Rows [first, end) changed: only they are copied and drawn.
    ruckonShow: (rows, width, height, first, end) => {
      if (!picture || picture.width !== width || picture.height !== height) {
        canvas.width = width;
        canvas.height = height;
        picture = new ImageData(width, height);
      }
      picture.data.set(rows, first * width * 4);
      context.putImageData(picture, 0, 0, 0, first, width, end - first);
      ++ruckon.draws;
    },
    ruckonRetrace: () => { ++ruckon.frames; },
    ruckonShot: (name) => {
      const image = context.getImageData(0, 0, canvas.width, canvas.height);
      ruckon.shots[name] = { width: image.width, height: image.height, data: image.data,
                             heapBytes: Module._ruckon_heap_bytes() };
    },
    ruckonFirstPicture: (text) => {
      if (ruckon.firstPictureMs === null) ruckon.firstPictureMs = performance.now();
      if (!text) ruckon.introPictureMs = performance.now();
    },
    // The data channel to the other page and what came on it (host/net/data_channel.cpp).
    ruckonLink: link,
    ruckonAudioAhead: audioAhead,
    ruckonAudioQueue: audioQueue,
    ruckonAudioStop: audioStop,
  };
  const script = document.createElement('script');
  script.src = programScript;
  script.onerror = () => fail("The game's program could not be loaded.");
  document.body.appendChild(script);
}

// Base64 of a shot's bytes, for a test to read back.
ruckon.shotBase64 = (name) => {
  const shot = ruckon.shots[name];
  if (!shot) return null;
  let text = '';
  for (let i = 0; i < shot.data.length; i += 0x8000)
    text += String.fromCharCode.apply(null, shot.data.subarray(i, i + 0x8000));
  return btoa(text);
};

start();
