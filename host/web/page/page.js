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

const params = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { willReadFrequently: true });
const message = document.getElementById('message');
const terminal = document.getElementById('terminal');

// What the tests read: the shots a script asks for, the retraces shown, the times of the first
// picture and of the first in mode 19 (the intro's), the text screen, the programs' heap.
const ruckon = window.ruckon = {
  shots: {}, frames: 0, firstPictureMs: null, introPictureMs: null, exitCode: null,
  started: false, audio: null, analyser: null,
  screenText: () => UTF8ToString(Module._ruckon_screen_text()),
  heapBytes: () => Module._ruckon_heap_bytes(),
};

function say(text) {
  message.textContent = text;
  message.hidden = !text;
}

function fail(text) {
  say(text);
  canvas.style.visibility = 'hidden';
}

// The largest integer scale of 320x240 that fits, or a smaller fraction on a small screen.
function fit() {
  const stage = canvas.parentElement;
  const w = stage.clientWidth, h = stage.clientHeight;
  let k = Math.floor(Math.min(w / 320, h / 240));
  if (params.get('scale') === 'fill' || k < 1) k = Math.min(w / 320, h / 240);
  canvas.style.width = Math.floor(320 * k) + 'px';
  canvas.style.height = Math.floor(240 * k) + 'px';
}
window.addEventListener('resize', fit);
// The right button is the game's, not the browser's menu.
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
fit();

// The programs' standard output and error, under the picture: folded away, since the text
// screen shows the pages, and opened when the PC ends with a failure.
const output = document.getElementById('output');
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
    if (!error && upload) stored.add(upload);
    if (syncAgain) { syncAgain = false; persist(); }
  });
}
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
document.getElementById('put-hiscores').onchange = async (event) => {
  const file = event.target.files[0];
  if (!file) return;
  // Written whole under another name and renamed over the old one, as the game writes it.
  const bytes = new Uint8Array(await file.arrayBuffer());
  FS.writeFile(playerFolder + '/.hiscores.upload', bytes);
  FS.rename(playerFolder + '/.hiscores.upload', playerFolder + '/hiscores.dat');
  uploaded = 'hiscores.dat';
  persist();
  event.target.value = '';
};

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

// Stored files are read before the program starts; `?fresh` forgets them first.
function readStoredFiles(done) {
  FS.syncfs(true, (error) => {
    if (error) toTerminal('The stored files could not be read: ' + error);
    if (params.has('fresh')) {
      for (const name of FS.readdir(playerFolder))
        if (name !== '.' && name !== '..') FS.unlink(playerFolder + '/' + name);
      FS.syncfs(false, () => done());
      return;
    }
    done();
  });
}

function restartOnKey() {
  const again = (event) => {
    if (event.type === 'keydown' && event.key !== 'Escape' && event.key !== 'Enter') return;
    location.reload();
  };
  window.addEventListener('keydown', again);
  canvas.addEventListener('mousedown', again);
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
        removeRunDependency('stored-files');
      });
    }],
    onRuntimeInitialized: () => {
      say('');
      ruckon.started = true;
      canvas.focus();
    },
    onExit: (code) => {
      ruckon.exitCode = code;
      if (code !== 0 && !output.hidden) output.open = true;
      audioStop();
      persist();
      document.getElementById('note').textContent = 'Press Esc or click to start again.';
      restartOnKey();
    },
    onAbort: (what) => fail('The game stopped: ' + what),
    ruckonShow: (rgba, width, height) => {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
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
