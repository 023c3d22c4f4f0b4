#!/usr/bin/python3
"""The page in a real browser: headless Chromium driven by selenium, the page served on 127.0.0.1.

    page_test.py BUILD     BUILD holds web/ (make web) and ruckon/ (the native game folder)

Ends with 77 (skipped) when the page was not built or the browser is not installed. The page runs
the script's input on the virtual clock (?script=), so its pictures can be held dot for dot
against the native headless host given the same script.
"""
import functools
import http.server
import os
import re
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build')
WEB = os.path.join(BUILD, 'web')
GAME = os.path.join(BUILD, 'ruckon')
CHROMEDRIVER = '/usr/bin/chromedriver'
PROFILE = tempfile.mkdtemp(prefix='ruckon-web-home-')

# SETUP's five questions when the page asks for them (?setup), each answered with Enter (the usual
# settings); a first visit without it writes the same settings without asking. The last is let go at once: a key still down when SETUP ends would be down in run and the game.
SETUP_KEYS = ''.join(f'setup: {t} key 28 down\nsetup: {t + (40 if t < 1300 else 0)} key 28 up\n'
                     for t in (500, 700, 900, 1100, 1300))
# What SETUP writes for the usual settings: SoundBlaster 16, 220h, IRQ 5, DMA 1, 44100 Hz.
USUAL_SETTINGS = '52514'

# The whole launch: SETUP answered, run's report, the intro, and then in the game the golden
# two-player run on the keys, with shots of the menu and of the name entry added to its pause and
# hall of fame: the menu, a short match, two names entered, the table, Esc to the closing page.
LAUNCH_SHOTS = ['run: 300 shot report', 'intro: 1500 shot intro']
EXTRA_SHOTS = [(600, 'menu'), (17500, 'name-entry')]
SHOTS = ['report', 'intro', 'menu', 'pause', 'name-entry', 'hall-of-fame']

# What the programs write into the player's folder, besides ruckon.cfg.
PLAYER_FILES = ['hiscores.dat', 'voice.vol']

# In the game, from the menu to the hall of fame's table: Up three times, Enter.
TABLE_SCRIPT = """ruckon: 800 key 72 down
ruckon: 840 key 72 up
ruckon: 950 key 72 down
ruckon: 990 key 72 up
ruckon: 1100 key 72 down
ruckon: 1140 key 72 up
ruckon: 1250 key 28 down
ruckon: 1290 key 28 up
ruckon: 2200 shot table
"""


def session_script():
    with open(os.path.join(TOP, 'tests/golden/cases/two-players-keys.script')) as f:
        lines = [line for line in f.read().splitlines() if re.match(r'\d+ ', line)]
    out, extra = [], list(EXTRA_SHOTS)
    for line in lines:
        while extra and extra[0][0] <= int(line.split()[0]):
            t, name = extra.pop(0)
            out.append(f'ruckon: {t} shot {name}')
        out.append('ruckon: ' + line)
    return SETUP_KEYS + '\n'.join(LAUNCH_SHOTS + out) + '\n'


def native_run(script, settings=USUAL_SETTINGS, hiscores=None, leave_out=None,
               program=('run',)):
    """The launch on the native headless host, as the game's command starts run in a player's
    folder over the installed game: its shots as RGBA bytes, its stdout, the player's files."""
    work = tempfile.mkdtemp(prefix='ruckon-web-native-')
    try:
        run, runtime = os.path.join(work, 'run'), os.path.join(work, 'runtime')
        installed = os.path.join(work, 'installed')
        for folder in (os.path.join(run, 'shots'), installed):
            os.makedirs(folder)
        os.makedirs(runtime, mode=0o700)
        for name in os.listdir(GAME):
            if name != leave_out:
                os.symlink(os.path.join(GAME, name), os.path.join(installed, name))
        with open(os.path.join(run, 'script'), 'w') as f:
            f.write(script)
        with open(os.path.join(run, 'ruckon.cfg'), 'w') as f:
            f.write(settings)
        if hiscores is not None:
            with open(os.path.join(run, 'hiscores.dat'), 'wb') as f:
                f.write(hiscores)
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'XDG_RUNTIME_DIR': runtime,
               'RUCKON_HOST': 'headless', 'RUCKON_CLOCK': '12:00:00', 'RUCKON_INSTALLED': installed,
               'RUCKON_SCRIPT': 'script', 'RUCKON_SHOTS': 'shots'}
        done = subprocess.run([os.path.join(installed, program[0])] + list(program[1:]), cwd=run,
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        shots = {}
        for name in os.listdir(os.path.join(run, 'shots')):
            if name.endswith('.png'):
                shots[name[:-4]] = subprocess.run(
                    ['convert', os.path.join(run, 'shots', name), '-depth', '8', 'rgba:-'],
                    capture_output=True, check=True).stdout
        kept = {}
        for name in PLAYER_FILES:
            if os.path.exists(os.path.join(run, name)):
                with open(os.path.join(run, name), 'rb') as f:
                    kept[name] = f.read()
        return shots, done.stdout.decode('utf-8', 'replace'), kept
    finally:
        shutil.rmtree(work)


class Server:
    """A static server on 127.0.0.1 over a copy of the page, with the test's scripts beside it."""

    def __init__(self, leave_out=None):
        self.root = tempfile.mkdtemp(prefix='ruckon-web-page-')
        for name in os.listdir(WEB):
            if name != leave_out:
                os.symlink(os.path.join(WEB, name), os.path.join(self.root, name))

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=self.root)
        self.httpd = socketserver.ThreadingTCPServer(('127.0.0.1', 0), handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f'http://127.0.0.1:{self.httpd.server_address[1]}/index.html'

    def add(self, name, text):
        with open(os.path.join(self.root, name), 'w') as f:
            f.write(text)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        shutil.rmtree(self.root)


def browser(extra_flags=()):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    for arg in ['--headless=new', '--no-sandbox', '--autoplay-policy=no-user-gesture-required',
                '--window-size=1100,900', '--disable-gpu', *extra_flags]:
        options.add_argument(arg)
    # The browser gets an environment of its own, whatever the shell exported.
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': PROFILE}
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER, env=env), options=options)
    driver.set_script_timeout(60)
    return driver


def wait_for(driver, expression, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = driver.execute_script('return ' + expression)
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f'waited {seconds} s for {expression}')


def shot_bytes(driver, name):
    import base64
    text = driver.execute_script('return ruckon.shotBase64(arguments[0])', name)
    return base64.b64decode(text) if text is not None else None


def first_difference(a, b, width=320):
    for i in range(min(len(a), len(b)) // 4):
        if a[4 * i:4 * i + 4] != b[4 * i:4 * i + 4]:
            return f'first at x={i % width} y={i // width}: page {tuple(a[4*i:4*i+4])}, ' \
                   f'headless {tuple(b[4*i:4*i+4])}'
    return f'sizes {len(a)} and {len(b)}'


def download(driver, button, name, press=None):
    """Clicks one of the page's download buttons (or has `press` press it); the bytes of the file
    it saves."""
    folder = tempfile.mkdtemp(dir=PROFILE)
    driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                           {'behavior': 'allow', 'downloadPath': folder})
    if press:
        press('#' + button)
    else:
        driver.find_element('id', button).click()
    saved = os.path.join(folder, name)

    # The browser may make the file under its name, empty, before it writes the bytes into a
    # partial file beside it and moves that over it: done when the file has its bytes and no
    # partial file is left (the page's downloads are never empty).
    def finished():
        return (os.path.exists(saved) and os.path.getsize(saved) > 0 and
                not any(n.endswith('.crdownload') for n in os.listdir(folder)))

    deadline = time.time() + 10
    while not finished() and time.time() < deadline:
        time.sleep(0.1)
    with open(saved, 'rb') as f:
        data = f.read()
    shutil.rmtree(folder)
    return data


def write_stored(driver, name, data):
    """Puts a file into the page's stored player folder, as if it had been left there."""
    driver.execute_async_script(
        'const done = arguments[arguments.length - 1];'
        'FS.writeFile("/player/" + arguments[0], new Uint8Array(arguments[1]));'
        'FS.syncfs(false, (e) => done(String(e || "")));', name, list(data))


def native_setup(chars):
    """The ruckon.cfg that the native SETUP writes for its five characters."""
    work = tempfile.mkdtemp(prefix='ruckon-web-setup-')
    try:
        subprocess.run([os.path.join(GAME, 'setup'), chars], cwd=work, check=True,
                       env={'PATH': os.environ.get('PATH', '/usr/bin:/bin')},
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        with open(os.path.join(work, 'ruckon.cfg'), 'rb') as f:
            return f.read()
    finally:
        shutil.rmtree(work)


def native_replay(recording):
    """The game's recording replayed by the native game, headless, in a folder of the game's
    pictures: the finished run, and the hall of fame it left (None when it wrote none)."""
    work = tempfile.mkdtemp(prefix='ruckon-web-replay-')
    try:
        os.makedirs(os.path.join(work, 'runtime'), mode=0o700)
        for name in os.listdir(GAME):
            if name.endswith('.qbm'):
                shutil.copy(os.path.join(GAME, name), work)
        saved = os.path.join(work, 'last-game.rec')
        with open(saved, 'wb') as f:
            f.write(recording)
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'RUCKON_HOST': 'headless',
               'XDG_RUNTIME_DIR': os.path.join(work, 'runtime'), 'RUCKON_REPLAY': saved}
        done = subprocess.run([os.path.join(GAME, 'ruckon'), 'Rk97', '-p220'], cwd=work,
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        table = os.path.join(work, 'hiscores.dat')
        if not os.path.exists(table):
            return done, None
        with open(table, 'rb') as f:
            return done, f.read()
    finally:
        shutil.rmtree(work)


def read_stored(driver, name):
    value = driver.execute_script(
        'try { return Array.from(FS.readFile("/player/" + arguments[0])); }'
        'catch (e) { return null; }', name)
    return bytes(value) if value is not None else None


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.driver = browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.close()

    def load(self, query, server=None):
        self.driver.get((server or self.server).url + query)
        wait_for(self.driver, 'window.ruckon && ruckon.started', 30)

    def load_with_settings(self, query, server=None):
        """A later visit: the stored files forgotten, ruckon.cfg kept from SETUP, so run starts."""
        self.load('?fresh', server)
        write_stored(self.driver, 'ruckon.cfg', USUAL_SETTINGS.encode())
        self.load(query, server)

    def screen_text(self):
        return self.driver.execute_script('return ruckon.screenText()')

    def assert_shot(self, name, expected):
        got = shot_bytes(self.driver, name)
        self.assertIsNotNone(got, f'the page took no shot {name}')
        width = self.driver.execute_script('return ruckon.shots[arguments[0]].width', name)
        self.assertTrue(got == expected[name], first_difference(got, expected[name], width))

    def test_the_first_visit_runs_the_whole_launch_as_the_headless_host(self):
        script = session_script()
        self.server.add('session.script', script)
        self.load('?fresh&setup&script=session.script')
        wait_for(self.driver, 'ruckon.exitCode !== null', 120)
        self.assertEqual(self.driver.execute_script('return ruckon.exitCode'), 0)
        # SETUP, answered with Enter, wrote the usual settings as the native SETUP writes them.
        cfg = read_stored(self.driver, 'ruckon.cfg')
        self.assertEqual(cfg, native_setup(USUAL_SETTINGS))
        expected, stdout, kept = native_run(script)
        self.assertEqual(sorted(expected), sorted(SHOTS))
        # The text screens (run's report, 720x400) and the game's pictures (320x200).
        for name in SHOTS:
            with self.subTest(shot=name):
                self.assert_shot(name, expected)
        # The closing page stays on the text screen, as the native launch writes it.
        shown = [line.rstrip() for line in self.screen_text().splitlines() if line.strip()]
        self.assertIn('Press ESC', shown[-1])
        for line in shown:
            self.assertIn(line, stdout)
        # Both names went into the table, and the volume keepers kept the voice volume, as the
        # native launch wrote them; the download gives the table.
        self.assertEqual(sorted(kept), sorted(PLAYER_FILES))
        self.assertIn(b'KEYS', kept['hiscores.dat'])
        for name in PLAYER_FILES:
            self.assertEqual(read_stored(self.driver, name), kept[name], name)
        table = kept['hiscores.dat']
        self.assertEqual(download(self.driver, 'get-hiscores', 'hiscores.dat'), table)

        # A reload finds the player's files and goes straight to run: no SETUP again.
        self.server.add('again.script', 'setup: 100 shot setup\nrun: 300 shot report\n')
        self.load('?script=again.script')
        wait_for(self.driver, 'ruckon.shots.report', 30)
        self.assertNotIn('setup', self.driver.execute_script('return Object.keys(ruckon.shots)'))
        self.assert_shot('report', expected)
        for name in PLAYER_FILES:
            self.assertEqual(read_stored(self.driver, name), kept[name], name)
        self.assertEqual(read_stored(self.driver, 'ruckon.cfg'), cfg)
        # The player's folder is the game's own; the game's files are read-only.
        self.assertFalse(self.driver.execute_script(
            'try { FS.writeFile("/data/hall.qbm", "x"); return true; } catch (e) { return false; }'))

    def test_a_damaged_table_in_storage_shows_as_the_native_game_shows_it(self):
        damaged = b'DAMAGED\r\n\x00\xff' + b'9' * 40 + b'\r\nzz'
        self.server.add('table.script', TABLE_SCRIPT)
        expected, _, _ = native_run(TABLE_SCRIPT, hiscores=damaged)
        # Left there, as by an older game (the upload button refuses it).
        self.load_with_settings('')
        write_stored(self.driver, 'hiscores.dat', damaged)
        self.load('?script=table.script')
        self.assertEqual(read_stored(self.driver, 'hiscores.dat'), damaged)
        wait_for(self.driver, 'ruckon.shots.table', 60)
        self.assert_shot('table', expected)

    def test_a_missing_game_file_gives_the_native_message(self):
        _, stdout, _ = native_run(TABLE_SCRIPT, leave_out='hall.qbm')
        self.assertIn('HALL.QBM not found', stdout)
        server = Server(leave_out='hall.qbm')
        try:
            server.add('table.script', TABLE_SCRIPT)
            self.load_with_settings('?script=table.script', server)
            wait_for(self.driver, 'ruckon.exitCode !== null', 60)
            # The game's standard output, shown under the picture as the page's log.
            shown = self.driver.execute_script(
                'return document.getElementById("terminal").textContent')
            self.assertIn('HALL.QBM not found', shown)
        finally:
            server.close()

    def test_keys_reach_every_program_and_the_games_recording_replays_on_the_native_host(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys

        def press(*keys):
            # Each key held a tenth of a second, as a finger does: the menu reads the port.
            for key in keys:
                ActionChains(self.driver).key_down(key).pause(0.1).key_up(key).perform()
                time.sleep(0.3)

        self.load('?fresh&setup')
        wait_for(self.driver, 'ruckon.firstPictureMs !== null', 30)
        self.assertIn('Choose the sound card', self.screen_text())
        self.driver.find_element('id', 'screen').click()
        press(*[Keys.ENTER] * 5)
        wait_for(self.driver, 'ruckon.introPictureMs !== null', 30)
        self.assertEqual(read_stored(self.driver, 'ruckon.cfg'), native_setup(USUAL_SETTINGS))
        time.sleep(1)
        press(Keys.SPACE)  # skips the intro
        time.sleep(3)
        # Esc in the menu ends the game with its closing page, and the launch with it.
        press(Keys.ARROW_DOWN, Keys.ENTER, Keys.ARROW_UP, Keys.ESCAPE)
        self.assertEqual(wait_for(self.driver, 'ruckon.exitCode !== null && '
                                  '"code " + ruckon.exitCode', 30), 'code 0')
        shown = self.screen_text()
        self.assertIn('Press ESC', shown)
        done, _ = native_replay(download(self.driver, 'get-recording', 'last-game.rec'))
        self.assertEqual(done.returncode, 0, done.stderr.decode('utf-8', 'replace'))
        replayed = [line.rstrip() for line in done.stdout.decode('utf-8', 'replace').splitlines()]
        self.assertIn('Press ESC', replayed[-1])
        for line in replayed:
            self.assertIn(line, shown)

    def test_the_music_reaches_the_analyser(self):
        self.load_with_settings('?autoplay')
        # DMP plays from the end of the intro, which a key skips.
        wait_for(self.driver, 'ruckon.introPictureMs !== null', 30)
        self.driver.find_element('id', 'screen').send_keys(' ')
        time.sleep(3)
        state, peak = self.driver.execute_script(
            'const a = ruckon.analyser, b = new Float32Array(a.fftSize);'
            'let peak = 0;'
            'for (let i = 0; i < 20; ++i) {'
            '  a.getFloatTimeDomainData(b);'
            '  for (const v of b) peak = Math.max(peak, Math.abs(v));'
            '}'
            'return [ruckon.audio.state, peak];')
        self.assertEqual(state, 'running')
        self.assertGreater(peak, 0.01)

    def test_without_webassembly_or_web_audio_the_page_says_so(self):
        cases = [('delete window.WebAssembly;', 'message', 'WebAssembly', False),
                 ('delete window.AudioContext; delete window.webkitAudioContext;', 'note',
                  'Web Audio', True)]
        for source, element, words, plays in cases:
            with self.subTest(missing=words):
                added = self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                                    {'source': source})
                try:
                    self.driver.get(self.server.url + '?fresh&autoplay')
                    shown = f'document.getElementById("{element}")'
                    text = wait_for(self.driver, f'{shown}.hidden ? "" : '
                                    f'{shown}.textContent.includes("{words}") && '
                                    f'{shown}.textContent', 10)
                    self.assertIn(words, text)
                    if plays:
                        wait_for(self.driver, 'ruckon.firstPictureMs !== null', 30)
                    else:
                        time.sleep(1)
                        self.assertFalse(self.driver.execute_script('return ruckon.started'))
                finally:
                    self.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                                                {'identifier': added['identifier']})

    def test_a_hidden_tab_holds_the_game(self):
        self.load_with_settings('')
        wait_for(self.driver, 'ruckon.introPictureMs !== null', 30)
        hide = ('Object.defineProperty(document, "hidden", {value: arguments[0], configurable: true});'
                'Object.defineProperty(document, "visibilityState", {value: arguments[0] ? '
                '"hidden" : "visible", configurable: true});'
                'document.dispatchEvent(new Event("visibilitychange"));')
        self.driver.execute_script(hide, True)
        time.sleep(0.5)
        before = self.driver.execute_script('return ruckon.frames')
        time.sleep(2)
        self.assertEqual(self.driver.execute_script('return ruckon.frames'), before)
        self.driver.execute_script(hide, False)
        time.sleep(1)
        # Shown again, it goes on at its pace.
        shown = self.driver.execute_script('return ruckon.frames') - before
        self.assertTrue(55 <= shown <= 80, f'{shown} presents in the second after it was shown')

    def test_real_time_keeps_the_retrace_pace(self):
        # In the game: the intro skipped, the menu and what follows it.
        self.load_with_settings('')
        wait_for(self.driver, 'ruckon.introPictureMs !== null', 30)
        self.driver.find_element('id', 'screen').send_keys(' ')
        time.sleep(2)
        before = self.driver.execute_script('return [ruckon.frames, performance.now()]')
        time.sleep(10)
        after = self.driver.execute_script('return [ruckon.frames, performance.now()]')
        rate = (after[0] - before[0]) * 1000.0 / (after[1] - before[1])
        print(f'page: {rate:.2f} frames a second over {(after[1] - before[1]) / 1000:.1f} s')
        self.assertAlmostEqual(rate, 70.086, delta=1.0)

    def test_a_first_visit_goes_straight_to_run_with_the_settings_setup_offers(self):
        self.server.add('straight.script', 'setup: 100 shot setup\nrun: 300 shot report\n')
        self.load('?fresh&script=straight.script')
        wait_for(self.driver, 'ruckon.shots.report', 30)
        self.assertNotIn('setup', self.driver.execute_script('return Object.keys(ruckon.shots)'))
        self.assertEqual(read_stored(self.driver, 'ruckon.cfg'), native_setup(USUAL_SETTINGS))
        expected, _, _ = native_run('run: 300 shot report\n')
        self.assert_shot('report', expected)

    def test_the_page_keeps_fullscreen_keys_from_the_game(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.load_with_settings('')
        # A listener after the page's on the window sees what the game's listener would see.
        self.driver.execute_script(
            'window.seen = []; window.addEventListener("keydown", (e) => seen.push(e.code));')
        self.driver.find_element('id', 'screen').click()
        ActionChains(self.driver).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT) \
            .send_keys(Keys.F11).perform()
        time.sleep(0.3)
        seen = self.driver.execute_script('return seen')
        self.assertNotIn('Enter', seen)
        self.assertNotIn('F11', seen)
        self.assertEqual(self.driver.execute_script('return ruckon.fullscreenToggles'), 2)

    def test_damaged_storage_is_set_aside_and_fresh_always_starts_fresh(self):
        self.load('?fresh')
        write_stored(self.driver, 'ruckon.cfg', USUAL_SETTINGS.encode())
        write_stored(self.driver, 'hiscores.dat', HISCORES)
        self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'FS.mkdir("/player/voice.vol"); FS.writeFile("/player/voice.vol/x", "x");'
            'FS.syncfs(false, () => done());')
        self.load('')
        log = self.driver.execute_script('return document.getElementById("terminal").textContent')
        self.assertIn('voice.vol', log)
        self.assertIn('set aside as damaged-voice.vol', log)
        self.assertEqual(read_stored(self.driver, 'hiscores.dat'), HISCORES)
        self.assertEqual(read_stored(self.driver, 'ruckon.cfg'), USUAL_SETTINGS.encode())
        # A folder left in the storage does not stop a fresh start.
        self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'try { FS.unlink("/player/voice.vol"); } catch (e) {}'
            'FS.mkdir("/player/voice.vol"); FS.syncfs(false, () => done());')
        self.load('?fresh')
        wait_for(self.driver, 'ruckon.firstPictureMs !== null', 30)
        kept = self.driver.execute_script('return FS.readdir("/player")')
        self.assertIn('ruckon.cfg', kept)
        for name in kept:
            self.assertFalse(name == 'hiscores.dat' or name.startswith('damaged-'), kept)
        self.assertFalse(self.driver.execute_script(
            'return FS.analyzePath("/player/voice.vol").exists && '
            'FS.isDir(FS.lstat("/player/voice.vol").mode)'))

    def test_uploads_the_game_would_not_write_are_refused_and_change_nothing(self):
        self.load_with_settings('')
        write_stored(self.driver, 'hiscores.dat', HISCORES)
        folder = tempfile.mkdtemp(dir=PROFILE)
        big = os.path.join(folder, 'big', 'hiscores.dat')
        os.makedirs(os.path.dirname(big))
        with open(big, 'wb') as f:
            f.truncate(200 * 1000 * 1000)
        crafted = os.path.join(folder, 'hiscores.dat')
        with open(crafted, 'wb') as f:
            f.write(HISCORES.replace(b'0001250', b'12x4567'))
        cases = [(big, '200000000 bytes'), (crafted, 'not a hall of fame')]
        for n, (path, reason) in enumerate(cases, 1):
            with self.subTest(reason=reason):
                self.driver.find_element('id', 'put-hiscores').send_keys(path)
                wait_for(self.driver, f'ruckon.refusals === {n}', 10)
                self.assertIn(reason, self.driver.find_element('id', 'note').text)
                self.assertEqual(read_stored(self.driver, 'hiscores.dat'), HISCORES)
        # One the game writes is taken.
        good = os.path.join(folder, 'good', 'hiscores.dat')
        os.makedirs(os.path.dirname(good))
        with open(good, 'wb') as f:
            f.write(HISCORES.replace(b'ACE      ', b'ZED      '))
        self.driver.find_element('id', 'put-hiscores').send_keys(good)
        wait_for(self.driver, 'ruckon.stored("hiscores.dat")', 10)
        self.assertIn(b'ZED', read_stored(self.driver, 'hiscores.dat'))

    def test_an_uploaded_recording_is_checked_and_watched_as_the_game_played_it(self):
        # The game's recording of a visit to the hall of fame's table and back, made natively.
        work = tempfile.mkdtemp(dir=PROFILE)
        os.makedirs(os.path.join(work, 'runtime'), mode=0o700)
        for name in os.listdir(GAME):
            if name.endswith('.qbm'):
                shutil.copy(os.path.join(GAME, name), work)
        with open(os.path.join(work, 'script'), 'w') as f:
            f.write(''.join(line.split(': ', 1)[1] + '\n' for line in TABLE_SCRIPT.splitlines()))
            f.write('3000 key 57 down\n3040 key 57 up\n4500 key 1 down\n4540 key 1 up\n')
        recording = os.path.join(work, 'table.rec')
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'RUCKON_HOST': 'headless',
               'XDG_RUNTIME_DIR': os.path.join(work, 'runtime'), 'RUCKON_SCRIPT': 'script',
               'RUCKON_RECORD': recording}
        made = subprocess.run([os.path.join(GAME, 'ruckon'), 'Rk97', '-p220'], cwd=work, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(recording, 'rb') as f:
            good = f.read()
        big = os.path.join(work, 'big', 'huge.rec')
        os.makedirs(os.path.dirname(big))
        with open(big, 'wb') as f:
            f.truncate(200 * 1000 * 1000)
        altered = os.path.join(work, 'altered.rec')
        self.assertIn(b' port 96 ', good)
        with open(altered, 'wb') as f:
            f.write(good.replace(b' port 96 ', b' port 96 1', 1))
        hiscores = os.path.join(work, 'hiscores.rec')
        with open(hiscores, 'wb') as f:
            f.write(HISCORES)

        self.load_with_settings('')
        cases = [(big, '200000000 bytes'), (altered, 'line'), (hiscores, 'recording')]
        for n, (path, reason) in enumerate(cases, 1):
            with self.subTest(reason=reason):
                self.driver.find_element('id', 'put-recording').send_keys(path)
                wait_for(self.driver, f'ruckon.refusals === {n}', 10)
                note = self.driver.find_element('id', 'note').text
                self.assertIn('cannot be watched', note)
                self.assertIn(reason, note)
                self.assertIsNone(read_stored(self.driver, 'watched.rec'))
        # A whole one starts the page again with the game replaying it, to its closing page.
        self.driver.find_element('id', 'put-recording').send_keys(recording)
        wait_for(self.driver, 'location.search.includes("watch") && window.ruckon && '
                              'ruckon.started', 30)
        self.assertEqual(wait_for(self.driver, 'ruckon.exitCode !== null && '
                                  '"code " + ruckon.exitCode', 60), 'code 0')
        replayed, _ = native_replay(good)
        shown = self.screen_text()
        for line in replayed.stdout.decode('utf-8', 'replace').splitlines():
            self.assertIn(line.rstrip(), shown)
        self.assertIn('Press ESC', shown)
        # Watched at the pace it was played: the table's visit took four seconds and more.
        self.assertGreater(self.driver.execute_script('return performance.now()'), 4500)
        shutil.rmtree(work)


# The table the game writes after its first entry: ACE with 1250 points.
HISCORES = b'ACE      \r\n0001250\r\n' + b'        \r\n0000000\r\n' * 9

# The menu's lines: the first's label from this row, the next this many rows lower, each in its
# own palette index from MENU_INDEX + 1.
MENU_TOP, MENU_SPACING, MENU_INDEX = 4, 20, 244
# A match's scores (the first dot of seven digits): player 1's under the field, player 2's above.
P1_SCORE, P2_SCORE = (32, 182), (180, 4)
LETTER_CODES = {'A': 30, 'O': 24, 'P': 25, 'T': 20, 'W': 17}

VIEWPORTS = [(390, 844), (844, 390), (768, 1024), (1280, 800), (1920, 1080)]


class PhoneTest(unittest.TestCase):
    """The page as a phone or a tablet shows it: its screen's size and touch alone."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.driver = browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.close()

    def emulate(self, width, height):
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': True})
        self.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                    {'enabled': True, 'maxTouchPoints': 1})

    # ---- touch, as the browser's input takes it: touch events, no mouse ----

    def touch(self, kind, x=0, y=0):
        points = [] if kind == 'touchEnd' else [{'x': x, 'y': y}]
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent',
                                    {'type': kind, 'touchPoints': points})

    def rect(self, selector):
        return self.driver.execute_script(
            'const r = document.querySelector(arguments[0]).getBoundingClientRect();'
            'return [r.left, r.top, r.width, r.height]', selector)

    def on_screen(self, row, column=160):
        """The viewport's point over the picture's dot (column, row) of 320x200."""
        left, top, width, height = self.rect('#screen')
        return left + (column + 0.5) * width / 320, top + (row + 0.5) * height / 200

    def tap_at(self, x, y, held=0.05):
        self.touch('touchStart', x, y)
        time.sleep(held)
        self.touch('touchEnd')

    def tap(self, selector):
        """A tap on the middle of one of the page's elements."""
        left, top, width, height = self.rect(selector)
        self.tap_at(left + width / 2, top + height / 2)

    def tap_key(self, code):
        self.tap(f'#keys button[data-code="{code}"]')
        time.sleep(0.3)

    # ---- what the game shows, by the screen's palette indices ----

    def indices(self):
        import base64
        text = self.driver.execute_script('return ruckon.screenIndices()')
        return base64.b64decode(text) if text else None

    @staticmethod
    def menu_label(screen, line):
        """Where line `line` of the menu has its label: the dots of its own index in its rows."""
        if not screen:
            return None
        top = MENU_TOP + MENU_SPACING * (line - 1)
        return tuple(y * 320 + x for y in range(top, top + 14) for x in range(320)
                     if screen[y * 320 + x] == MENU_INDEX + line) or None

    def wait_for_menu(self):
        """The menu drawn and faded in, so that it reads the mouse: line 2's label in place and its
        colour on the canvas steady."""
        wait_for(self.driver, 'window.ruckon && ruckon.started && ruckon.screenIndices()', 30)
        deadline = time.time() + 30
        while not self.menu_label(self.indices(), 2):
            self.assertLess(time.time(), deadline, 'no menu')
            time.sleep(0.1)
        dots = [[i % 320, i // 320] for i in self.menu_label(self.indices(), 2)[:20]]
        colours = ('const c = document.getElementById("screen").getContext("2d");'
                   'return arguments[0].map(([x, y]) => c.getImageData(x, y, 1, 1).data.join());')
        last = None
        while True:
            shown = self.driver.execute_script(colours, dots)
            if shown == last and any(c != '0,0,0,255' for c in shown):
                return
            self.assertLess(time.time(), deadline, 'the menu did not fade in')
            last = shown
            time.sleep(0.2)

    @staticmethod
    def score(screen, x0, y0):
        """The dots of a score's seven digits."""
        return bytes(screen[y * 320 + x] for y in range(y0 + 2, y0 + 13) for x in range(x0, x0 + 112))

    def test_a_tap_chooses_the_menu_line_under_it(self):
        self.emulate(390, 844)
        self.driver.get(self.server.url + '?fresh')
        self.wait_for_menu()
        # (the picture's row tapped, how long the finger stays, the line that changes)
        taps = [(MENU_TOP + 6 + MENU_SPACING, 0.05, 2),  # ONE PLAYER -> TWO PLAYERS
                (MENU_TOP + 6 + 5 * MENU_SPACING, 0, 6),  # 30 SEC -> 60 SEC, a touch at once let go
                (MENU_TOP + 16 + MENU_SPACING, 0.05, None)]  # between lines 2 and 3: nothing
        for row, held, line in taps:
            with self.subTest(row=row, held=held):
                before = {k: self.menu_label(self.indices(), k) for k in (2, 6)}
                self.tap_at(*self.on_screen(row), held)
                deadline = time.time() + (3 if line else 0.8)
                while time.time() < deadline:
                    if line and self.menu_label(self.indices(), line) != before[line]:
                        break
                    time.sleep(0.1)
                after = {k: self.menu_label(self.indices(), k) for k in (2, 6)}
                for k in (2, 6):
                    self.assertEqual(after[k] != before[k], k == line, f'line {k}')
        # Line 2's label now starts further left, as TWO PLAYERS does.
        self.assertEqual(min(i % 320 for i in self.menu_label(self.indices(), 2)), 72)

    def test_against_the_computer_a_finger_anywhere_steers_player_1(self):
        self.emulate(844, 390)
        self.driver.get(self.server.url + '?fresh')
        self.wait_for_menu()
        self.tap_at(*self.on_screen(MENU_TOP + 6))  # START, one player on the mouse
        time.sleep(2)
        # On the half of the picture that would be player 2's, high and then low: player 1's
        # paddle leaves its place for the finger's (a point's fade may hold it a while).
        def stripe():
            screen = self.indices()
            return [bytes(screen[y * 320 + 5:y * 320 + 11]) for y in range(200)]

        start = stripe()
        self.touch('touchStart', *self.on_screen(30, 260))
        for row, reached in ((30, lambda moved: min(moved) < 60),
                             (170, lambda moved: max(moved) > 140)):
            self.touch('touchMove', *self.on_screen(row, 260))
            deadline = time.time() + 8
            while True:
                moved = [y for y, dots in enumerate(stripe()) if dots != start[y]]
                if moved and reached(moved):
                    break
                self.assertLess(time.time(), deadline,
                                f"player 1's paddle did not follow the finger to row {row}")
                time.sleep(0.1)
        self.touch('touchEnd')

    def test_a_phone_player_plays_into_the_hall_of_fame_by_touch_and_the_recording_replays(self):
        self.emulate(390, 844)
        self.driver.get(self.server.url + '?fresh')
        # A first visit: the intro, skipped by a tap, and the menu.
        wait_for(self.driver, 'window.ruckon && ruckon.introPictureMs !== null', 30)
        time.sleep(0.5)
        self.tap_at(*self.on_screen(100))
        self.wait_for_menu()
        # TWO PLAYERS, player 1 on the mouse; START. Player 2 is left where the match puts him.
        self.tap_at(*self.on_screen(MENU_TOP + 6 + MENU_SPACING))
        time.sleep(0.3)
        self.tap_at(*self.on_screen(MENU_TOP + 6))
        wait_for(self.driver, 'ruckon.screenIndices() !== null', 10)
        time.sleep(2)
        screen = self.indices()
        self.assertIsNone(self.menu_label(screen, 2), 'START did not start the match')
        nothing = self.score(screen, *P1_SCORE), self.score(screen, *P2_SCORE)
        # The finger on player 1's half steers his paddle after the ball until he scores: the
        # ball is the dots of the field that are not the field's own.
        frames = [self.indices() for _ in range(6)]
        field = [max(set(dots), key=dots.count) for dots in zip(*frames)]
        self.touch('touchStart', *self.on_screen(100, 80))
        deadline = time.time() + 25
        def scored(screen):
            return [sum(a != b for a, b in zip(self.score(screen, *at), zero)) > 30
                    for at, zero in zip((P1_SCORE, P2_SCORE), nothing)]

        while True:
            screen = self.indices()
            if scored(screen)[0]:
                break
            self.assertLess(time.time(), deadline, 'player 1 did not score')
            rows = [i // 320 for i in range(320 * 20, 320 * 180)
                    if screen[i] != field[i] and 14 <= i % 320 <= 306]
            if rows:
                self.touch('touchMove', *self.on_screen(sum(rows) / len(rows), 80))
        self.touch('touchEnd')
        # A key is read once a pass, and not while the field fades after a point: Pause is tapped
        # when the ball moves again, and the picture then stands still.
        while self.indices() == screen:
            self.assertLess(time.time(), deadline + 5, 'the match did not go on after the point')
            screen = self.indices()
            time.sleep(0.2)
        self.tap('#tap-pause')
        time.sleep(0.5)
        paused = self.indices()
        time.sleep(0.5)
        self.assertEqual(self.indices(), paused, 'the match did not pause')
        # Paused, Esc ends the match with its scores; each player who scored enters a name on the
        # on-screen keys, and a key leaves the table; Esc at the menu ends the game.
        changed = scored(paused)
        self.tap('#tap-esc')
        time.sleep(3)
        self.tap('#show-keys')
        time.sleep(0.3)
        names = ['TAP', 'TWO'][:1 + changed[1]]
        for name in names:
            for letter in name:
                self.tap_key(LETTER_CODES[letter])
            self.tap_key(28)
            time.sleep(1.5)
        time.sleep(1)
        self.tap_key(57)
        time.sleep(2)
        self.tap('#tap-esc')
        self.assertEqual(wait_for(self.driver, 'ruckon.exitCode !== null && '
                                  '"code " + ruckon.exitCode', 30), 'code 0')
        table = read_stored(self.driver, 'hiscores.dat')
        self.assertIsNotNone(table)
        entries = table.split(b'\r\n')
        self.assertEqual(entries[0].rstrip(), b'TAP', table)
        self.assertGreater(int(entries[1]), 0)
        for name in names:
            self.assertIn(name.encode().ljust(9), table)
        # The recording, downloaded by a tap, replays natively into the same table.
        recording = download(self.driver, 'get-recording', 'last-game.rec', press=self.tap)
        done, replayed = native_replay(recording)
        self.assertEqual(done.returncode, 0, done.stderr.decode('utf-8', 'replace'))
        self.assertEqual(replayed, table)

    def test_the_picture_is_the_largest_4_3_at_every_screen_without_sideways_scroll(self):
        for width, height in VIEWPORTS:
            with self.subTest(viewport=f'{width}x{height}'):
                self.emulate(width, height)
                self.driver.get(self.server.url)
                wait_for(self.driver, 'window.ruckon && ruckon.started', 30)
                w, h, inner, scroll = self.driver.execute_script(
                    'const r = document.getElementById("screen").getBoundingClientRect();'
                    'return [r.width, r.height, innerWidth, document.documentElement.scrollWidth]')
                self.assertAlmostEqual(w / h, 4 / 3, delta=0.01)
                largest = min(width, height * 4 / 3)
                self.assertGreaterEqual(w, 0.9 * largest, f'{w}x{h} in {width}x{height}')
                self.assertLessEqual(scroll, inner)

    def test_chrome_can_install_the_page_and_it_starts_offline_after_one_visit(self):
        server = Server()
        try:
            self.driver.get(server.url)
            wait_for(self.driver, 'window.ruckon && ruckon.started', 30)
            wait_for(self.driver, 'ruckon.offlineReady', 30)
            errors = self.driver.execute_cdp_cmd('Page.getInstallabilityErrors', {})
            self.assertEqual(errors.get('installabilityErrors'), [])
            url = server.url
        finally:
            server.close()
        self.driver.get(url + '?offline')
        wait_for(self.driver, 'window.ruckon && ruckon.firstPictureMs !== null', 30)


def can_run():
    """Why the page cannot be tested here, or None when it can."""
    if not os.path.exists(os.path.join(WEB, 'ruckon.wasm')):
        return f'the page is not built ({WEB}/ruckon.wasm); make web builds it'
    if os.path.getmtime(os.path.join(GAME, 'ruckon')) > os.path.getmtime(os.path.join(WEB, 'ruckon.wasm')):
        return f'the page in {WEB} is older than the game in {GAME}; make web rebuilds it'
    if not os.path.exists(CHROMEDRIVER):
        return 'chromium-driver is not installed'
    try:
        import selenium  # noqa: F401
    except ImportError:
        return 'python3-selenium is not installed'
    return None


def run_tests():
    skipped = can_run()
    if skipped:
        print('SKIPPED: ' + skipped)
        return SKIP
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(case)
                               for case in (PageTest, PhoneTest))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


def main():
    try:
        return run_tests()
    finally:
        shutil.rmtree(PROFILE, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
