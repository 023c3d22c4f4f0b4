#!/usr/bin/python3
"""Time from navigation to the first picture on the page's canvas, and to the intro's first, in
headless Chromium: a visit with the sound settings stored, so that run's report comes first and
the intro half a second after it."""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../tests/web'))
sys.argv = [sys.argv[0], sys.argv[1]]
import page_test  # noqa: E402


def main():
    server = page_test.Server()
    driver = page_test.browser()
    first, intro = [], []
    try:
        driver.get(server.url + '?fresh')
        page_test.wait_for(driver, 'window.ruckon && ruckon.started', 30)
        page_test.write_stored(driver, 'ruckon.cfg', page_test.USUAL_SETTINGS.encode())
        for _ in range(5):
            driver.get(server.url)
            intro.append(page_test.wait_for(driver, 'window.ruckon && ruckon.introPictureMs', 30))
            first.append(driver.execute_script('return ruckon.firstPictureMs'))
    finally:
        driver.quit()
        server.close()
        page_test.shutil.rmtree(page_test.PROFILE, ignore_errors=True)
    print(f'first picture (run\'s report): best {min(first):.0f} ms, median '
          f'{statistics.median(first):.0f} ms; first intro picture: best {min(intro):.0f} ms, '
          f'median {statistics.median(intro):.0f} ms after navigation (5 loads, headless '
          f'Chromium, served on 127.0.0.1)')


if __name__ == '__main__':
    main()
