#!/usr/bin/python3
"""Time from navigation to the first picture on the page's canvas, in headless Chromium."""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../tests/web'))
sys.argv = [sys.argv[0], sys.argv[1]]
import page_test  # noqa: E402


def main():
    server = page_test.Server()
    driver = page_test.browser()
    times = []
    try:
        for _ in range(5):
            driver.get(server.url + '?fresh')
            times.append(page_test.wait_for(driver, 'window.ruckon && ruckon.firstPictureMs', 30))
    finally:
        driver.quit()
        server.close()
        page_test.shutil.rmtree(page_test.PROFILE, ignore_errors=True)
    print(f'first picture: best {min(times):.0f} ms, median {statistics.median(times):.0f} ms '
          f'after navigation (5 loads, headless Chromium, served on 127.0.0.1)')


if __name__ == '__main__':
    main()
