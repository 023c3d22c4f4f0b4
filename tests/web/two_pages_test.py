#!/usr/bin/python3
"""Two pages play one game by a code: two headless Chromiums, a lobby on 127.0.0.1 started here.

    two_pages_test.py BUILD     BUILD holds web/ (make web), ruckon/ and lobby/bin/ruckon97-lobby

The hosting page opens a room at the lobby's HTTP side and shows the code; the other page joins
with it; the two talk through a WebRTC data channel and play the golden two-player match, the
host on the keys and the joiner on the mouse, each on the virtual clock of its own script. Both
canvases must end on the same hall of fame, and one PC's run of the input the two pages merged
must end on it too, with the same hiscores.dat. A third page opens the host's watch link once the
match has run for seconds: its keys do nothing, and it ends on the same hall of fame from the
same input. Then again, without the watcher, with the pages allowed only the relay
the lobby names (a private coturn on 127.0.0.1, its credentials from the secret it shares with the
lobby), as where no direct path exists; then again with both pages at `?net=lockstep`. The
matches are played by rollback unless the pages say lockstep, and each page's last line tells
which. Ends with 77 (skipped) as the page's test does.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

import page_test
from page_test import (BUILD, GAME, SKIP, TOP, Server, browser, first_difference, native_run,
                       read_stored, shot_bytes, wait_for)

LOBBY = os.path.join(BUILD, 'lobby', 'bin', 'ruckon97-lobby')

# Only for the test: the two browsers are on one machine, whose loopback Chromium leaves out of
# its candidates, and whose host candidates it would hide behind mDNS names that nothing here
# resolves. A player's browser needs neither.
LOOPBACK_FLAGS = ['--allow-loopback-in-peer-connection',
                  '--disable-features=WebRtcHideLocalIpsWithMdns']


def match_scripts():
    """The golden two-player match for the host (keys) and the joiner (mouse), each with the
    hall of fame's shot, and that shot's line."""
    with open(os.path.join(TOP, 'tests/golden/cases/two-players-keys.script')) as f:
        lines = [line.split('#')[0].strip() for line in f.read().splitlines()
                 if re.match(r'\d+ ', line)]
    shots = [line for line in lines if ' shot ' in line]
    keys = [line for line in lines if ' mouse ' not in line]
    mouse = [line for line in lines if ' mouse ' in line or ' shot ' in line]
    as_game = lambda part: ''.join('ruckon: ' + line + '\n' for line in part)
    return as_game(keys), as_game(mouse), shots


def with_shots(merged, shots):
    """The merged input with the shots put among the game's lines by their times."""
    out, pending = [], sorted(shots, key=lambda line: int(line.split()[0]))
    for line in merged.splitlines():
        m = re.match(r'ruckon: (\d+) ', line)
        while m and pending and int(pending[0].split()[0]) <= int(m.group(1)):
            out.append('ruckon: ' + pending.pop(0))
        out.append(line)
    out += ['ruckon: ' + line for line in pending]
    return '\n'.join(out) + '\n'


class Lobby:
    """ruckon97-lobby on 127.0.0.1, its HTTP side on a port the system chose; ended by its PID."""

    def __init__(self, origin, extra=()):
        self.err_path = os.path.join(page_test.PROFILE, 'lobby.err')
        self.err = open(self.err_path, 'w')
        # Its UDP side is not used here: a port the system gives it, as for the HTTP side.
        udp = free_udp_port()
        self.process = subprocess.Popen(
            [LOBBY, '--bind', '127.0.0.1', '--port', str(udp), '--http', '0',
             '--http-origin', origin, *extra], stdout=subprocess.DEVNULL, stderr=self.err)
        self.url = None
        for _ in range(100):
            with open(self.err_path) as f:
                m = re.search(r'pages meet on HTTP port (\d+)', f.read())
            if m:
                self.url = f'http://127.0.0.1:{m.group(1)}'
                break
            time.sleep(0.05)
        if not self.url:
            self.close()
            raise AssertionError('the lobby did not open its HTTP side: ' + self.said())

    def said(self):
        with open(self.err_path) as f:
            return f.read()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.err.close()


COTURN = '/usr/bin/turnserver'


class Coturn:
    """A private coturn on 127.0.0.1, relaying between loopback ports, with the secret it shares
    with the lobby; ended by its PID."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='ruckon-coturn-')
        self.port = free_udp_port()
        self.secret_file = os.path.join(self.folder, 'secret')
        with open(self.secret_file, 'w') as f:
            f.write('two-pages-secret\n')
        low = 20000 + (self.port * 7) % 30000
        self.process = subprocess.Popen(
            [COTURN, '-n', '--listening-ip=127.0.0.1', f'--listening-port={self.port}',
             '--relay-ip=127.0.0.1', f'--min-port={low}', f'--max-port={low + 200}',
             '--use-auth-secret', '--static-auth-secret=two-pages-secret',
             '--realm=ruckon.test', '--no-tls', '--no-dtls', '--no-cli',
             '--allow-loopback-peers', '--log-file=' + os.path.join(self.folder, 'log'),
             '--pidfile=' + os.path.join(self.folder, 'pid'),
             '--userdb=' + os.path.join(self.folder, 'db')],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)


def free_udp_port():
    import socket
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class TwoPagesTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        page = urllib.parse.urlsplit(self.server.url)
        self.origin = f'{page.scheme}://{page.netloc}'
        self.lobby = self.coturn = None
        self.host = browser(LOOPBACK_FLAGS)
        self.joiner = browser(LOOPBACK_FLAGS)
        self.watcher = None

    def tearDown(self):
        for driver in (self.host, self.joiner, self.watcher):
            if driver:
                driver.quit()
        for part in (self.lobby, self.coturn):
            if part:
                part.close()
        self.server.close()

    def test_two_pages_play_a_match_by_a_code_and_end_on_one_hall_of_fame(self):
        self.lobby = Lobby(self.origin)
        self.watcher = browser(LOOPBACK_FLAGS)
        self.play('', ('host', 'srflx', 'prflx'))

    def test_two_pages_play_it_through_the_relay_the_lobby_names(self):
        if not os.path.exists(COTURN):
            self.skipTest('coturn is not installed')
        self.coturn = Coturn()
        self.lobby = Lobby(self.origin, ['--relay', f'127.0.0.1:{self.coturn.port}',
                                         '--relay-secret-file', self.coturn.secret_file])
        self.play('&ice=relay', ('relay',))

    def test_two_pages_play_the_matches_in_lockstep_when_both_say_so(self):
        self.lobby = Lobby(self.origin)
        self.play('&net=lockstep', ('host', 'srflx', 'prflx'), rollback=False)

    def play(self, query, paths, rollback=True):
        """The scripted match between the two pages; `paths` the kinds of candidate each page's
        channel may go from (a direct one, or the relay's); `rollback` whether the matches were
        played by rollback (the default) or in lockstep."""
        keys, mouse, shots = match_scripts()
        self.server.add('host.script', keys)
        self.server.add('join.script', mouse)
        # The watcher's keys, which would start a match of their own and type a name, change
        # nothing; its shot is the players'.
        self.server.add('watch.script', ''.join(
            'ruckon: ' + line + '\n' for line in
            ['9000 key 1 down', '9040 key 1 up', '9500 key 57 down', '9540 key 57 up',
             '10000 type zz', '10500 key 28 down', '10540 key 28 up', *shots]))
        lobby = '&lobby=' + self.lobby.url + query
        self.host.get(self.server.url + '?fresh&script=host.script&host' + lobby)
        code = wait_for(self.host, 'window.ruckon && ruckon.link.shownCode', 30)
        self.assertRegex(code, r'^[0-9A-Z]{5}-[0-9A-Z]{5}$')
        # The host's program waits on its page with the code, large, on the canvas.
        wait_for(self.host, 'ruckon.started', 30)
        wait_for(self.host, 'ruckon.screenText().includes("Waiting for the other player")', 30)
        self.joiner.get(self.server.url + '?fresh&script=join.script&join=' +
                        code.lower().replace('-', '') + lobby)
        for driver in (self.host, self.joiner):
            wait_for(driver, 'ruckon.link.state === "open"', 60)
        for driver in (self.host, self.joiner):
            self.assertIn(driver.execute_script('return ruckon.link.path'), paths)
        watch_link = self.host.execute_script('return ruckon.link.watchLink')
        self.assertEqual(urllib.parse.parse_qs(urllib.parse.urlsplit(watch_link).query)['watch'],
                         [code])
        if self.watcher:
            # Late: the match has run for seconds.
            wait_for(self.host, 'ruckon.frames > 600', 120)
            self.watcher.get(watch_link.replace('?', '?fresh&script=watch.script&', 1))
        players = [d for d in (self.host, self.joiner, self.watcher) if d]
        for driver in players:
            wait_for(driver, 'ruckon.exitCode !== null', 240)
        logs = [d.execute_script('return document.getElementById("terminal").textContent')
                for d in players]
        for driver, log in zip((self.host, self.joiner), logs):
            self.assertEqual(driver.execute_script('return ruckon.exitCode'), 0, log)
        self.assertIn('the other page joined', logs[0])
        self.assertIn('joined the other page', logs[1])
        # Only a game played by rollback counts its rollbacks at its end (a watcher counts the
        # frames it watched instead).
        for log in logs[:2]:
            end = re.findall(r'\d+ late frames of \d+, .*', log)
            self.assertEqual(len(end), 1, log)
            self.assertEqual(bool(re.search(r', \d+ rollbacks, \d+ frames run again$', end[0])),
                             rollback, end[0])
        # Both canvases end on the same hall of fame, with both players' scores in it.
        pictures = [shot_bytes(d, 'hall-of-fame') for d in (self.host, self.joiner)]
        self.assertIsNotNone(pictures[0], logs[0])
        self.assertTrue(pictures[0] == pictures[1], first_difference(*pictures))
        # The input both pages gave, merged, plays the same game on one PC.
        merged = [d.execute_script(
            'try { return FS.readFile("/merged.script", { encoding: "utf8" }); }'
            ' catch (e) { return null; }') for d in (self.host, self.joiner)]
        self.assertIsNotNone(merged[0], logs[0])
        self.assertEqual(merged[0], merged[1])
        if self.watcher:
            self.assertEqual(self.watcher.execute_script('return ruckon.exitCode'), 0, logs[2])
            played = re.search(r'watching the game of the code (\S+) from its start, (\d+) frames '
                               r'played', logs[2])
            self.assertIsNotNone(played, logs[2])
            print(played.group(0))
            self.assertEqual(played.group(1), code)
            self.assertGreater(int(played.group(2)), 100)
            self.assertIn('A page watches the game.', logs[0])
            watched = shot_bytes(self.watcher, 'hall-of-fame')
            self.assertTrue(watched == pictures[0], first_difference(watched, pictures[0]))
            self.assertEqual(self.watcher.execute_script(
                'return FS.readFile("/merged.script", { encoding: "utf8" })'), merged[0])
        self.assertIn(' mouse ', merged[0])
        self.assertIn(' key ', merged[0])
        expected, _, kept = native_run(with_shots(merged[0], shots))
        self.assertTrue(pictures[0] == expected['hall-of-fame'],
                        first_difference(pictures[0], expected['hall-of-fame']))
        # The host's results went into its own hall of fame, as on one PC.
        self.assertEqual(read_stored(self.host, 'hiscores.dat'), kept['hiscores.dat'])


def main():
    if not os.path.exists(LOBBY):
        print(f'SKIPPED: the lobby is not built ({LOBBY})')
        return SKIP
    skipped = page_test.can_run()
    if skipped:
        print('SKIPPED: ' + skipped)
        return SKIP
    try:
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(TwoPagesTest)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        return 0 if result.wasSuccessful() else 1
    finally:
        shutil.rmtree(page_test.PROFILE, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
