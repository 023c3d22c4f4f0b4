#!/usr/bin/python3
"""The page's pace in a match and its cost at the menu, in headless Chromium, one run:

- frames a second in a match (START from the menu, the retraces the page counts over 10 s);
- the browser's processor time at the menu against a bare 320x200 canvas that is drawn again
  every frame (the same size on the screen), measured one after the other in the same browser,
  each over SECONDS, as the share of one core taken by all of the browser's processes.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../tests/web'))
sys.argv = [sys.argv[0], sys.argv[1]]
import page_test  # noqa: E402

SECONDS = 10
TICK = os.sysconf('SC_CLK_TCK')

BARE = """<!doctype html><html><body style="margin:0;background:#000">
<canvas id="screen" width="320" height="200"></canvas><script>
const canvas = document.getElementById('screen');
canvas.style.width = innerWidth + 'px';
canvas.style.height = Math.floor(innerWidth * 3 / 4) + 'px';
const context = canvas.getContext('2d');
const picture = new ImageData(320, 200);
for (let i = 0; i < picture.data.length; i += 4) {
  picture.data[i + 1] = i & 255;
  picture.data[i + 3] = 255;
}
let n = 0;
function frame() {
  picture.data[0] = n++ & 255;
  context.putImageData(picture, 0, 0);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>
"""


def descendants(pid):
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open(f'/proc/{entry}/stat') as f:
                    fields = f.read().rsplit(')', 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo += children.get(p, [])
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICK


def share(driver, seconds):
    pids = descendants(driver.service.process.pid)
    before, t0 = cpu_seconds(pids), time.time()
    time.sleep(seconds)
    return (cpu_seconds(descendants(driver.service.process.pid)) - before) / (time.time() - t0)


def main():
    server = page_test.Server()
    driver = page_test.browser()
    try:
        server.add('bare.html', BARE)
        driver.get(server.url + '?fresh')
        page_test.wait_for(driver, 'window.ruckon && ruckon.started', 30)
        page_test.write_stored(driver, 'ruckon.cfg', page_test.USUAL_SETTINGS.encode())
        # The menu: the intro skipped by Space; its pulse runs while nothing is pressed.
        driver.get(server.url)
        page_test.wait_for(driver, 'window.ruckon && ruckon.introPictureMs !== null', 30)
        driver.find_element('id', 'screen').send_keys(' ')
        time.sleep(3)
        menu = share(driver, SECONDS)
        draws = driver.execute_script('return [ruckon.draws, ruckon.frames]')
        # START: frames a second in the match.
        driver.find_element('id', 'screen').send_keys('\n')
        time.sleep(3)
        f0 = driver.execute_script('return [ruckon.frames, performance.now()]')
        time.sleep(SECONDS)
        f1 = driver.execute_script('return [ruckon.frames, performance.now()]')
        rate = (f1[0] - f0[0]) * 1000 / (f1[1] - f0[1])
        driver.get(server.url.replace('index.html', 'bare.html'))
        time.sleep(2)
        bare = share(driver, SECONDS)
    finally:
        driver.quit()
        server.close()
        page_test.shutil.rmtree(page_test.PROFILE, ignore_errors=True)
    print(f'in a match: {rate:.2f} frames a second over {SECONDS} s (target 70 +- 1)')
    print(f'at the menu: {100 * menu:.1f} % of a core for the browser ({draws[0]} pictures drawn '
          f'in {draws[1]} retraces so far); a bare 320x200 canvas drawn every frame: '
          f'{100 * bare:.1f} %; the page costs {menu / bare:.2f}x the bare canvas (target at '
          f'most 1.1x), headless Chromium, each over {SECONDS} s')


if __name__ == '__main__':
    main()
