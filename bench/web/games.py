#!/usr/bin/python3
"""The heap the page's programs hold over repeated games in one launch, in headless Chromium.

One launch on the virtual clock plays GAMES one-player matches one after another (START, two
seconds of play, Esc, the hall of fame left), and the page reads the heap in use at the menu after
each, and once more after the PC's end: a game that kept memory shows as a heap that grows from
game to game, a program's end that left some behind as more in use at the end than at run's
report.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../tests/web'))
sys.argv = [sys.argv[0], sys.argv[1]]
import page_test  # noqa: E402

GAMES = 8


def script():
    lines = ['run: 300 shot report', 'intro: 1500 shot intro']
    for k in range(GAMES):
        t = 1000 + 6000 * k
        # START, Esc abandons the match, Space leaves the hall of fame's table.
        lines += [f'ruckon: {t} key 28 down', f'ruckon: {t + 40} key 28 up',
                  f'ruckon: {t + 2000} key 1 down', f'ruckon: {t + 2040} key 1 up',
                  f'ruckon: {t + 3500} key 57 down', f'ruckon: {t + 3540} key 57 up',
                  f'ruckon: {t + 5500} shot menu{k + 1}']
    lines += [f'ruckon: {1000 + 6000 * GAMES} key 1 down', f'ruckon: {1040 + 6000 * GAMES} key 1 up']
    return '\n'.join(lines) + '\n'


def main():
    server = page_test.Server()
    driver = page_test.browser()
    try:
        server.add('games.script', script())
        driver.get(server.url + '?fresh')
        page_test.wait_for(driver, 'window.ruckon && ruckon.started', 30)
        page_test.write_stored(driver, 'ruckon.cfg', page_test.USUAL_SETTINGS.encode())
        driver.get(server.url + '?script=games.script')
        page_test.wait_for(driver, 'window.ruckon && ruckon.exitCode !== null', 120)
        heap = driver.execute_script(
            'return ["report", "intro"].concat(Array.from({length: arguments[0]}, '
            '(_, k) => "menu" + (k + 1))).map((n) => ruckon.shots[n] && ruckon.shots[n].heapBytes)',
            GAMES)
        # After the PC's end every program has ended: what they still hold was left behind.
        ended = driver.execute_script('return Module._ruckon_heap_bytes()')
    finally:
        driver.quit()
        server.close()
        page_test.shutil.rmtree(page_test.PROFILE, ignore_errors=True)
    report, intro, menus = heap[0], heap[1], heap[2:]
    print(f'heap in use: {report} bytes at run\'s report, {intro} in the intro, at the menu after '
          f'games 1..{GAMES}: {" ".join(str(m) for m in menus)}')
    print(f'growth from game 1 to game {GAMES}: {menus[-1] - menus[0]} bytes; after the PC\'s '
          f'end: {ended} bytes, {ended - report:+d} against run\'s report '
          f'(headless Chromium, the virtual clock)')


if __name__ == '__main__':
    main()
