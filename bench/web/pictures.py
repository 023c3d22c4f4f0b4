#!/usr/bin/python3
"""The README's pictures of the page: the menu as a phone shows it (390x844, touch) and as a
desktop browser shows it (1280x800), in headless Chromium, served on 127.0.0.1.

    bench/web/pictures.py BUILD OUT     writes OUT/page-phone.png and OUT/page-desktop.png
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../tests/web'))
out = os.path.abspath(sys.argv[2])
sys.argv = [sys.argv[0], sys.argv[1]]
import page_test  # noqa: E402


def main():
    server = page_test.Server()
    driver = page_test.browser()
    try:
        for name, width, height, mobile in (('phone', 390, 844, True),
                                            ('desktop', 1280, 800, False)):
            driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': mobile})
            driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                   {'enabled': mobile, 'maxTouchPoints': 1})
            driver.get(server.url + '?fresh')
            page_test.wait_for(driver, 'window.ruckon && ruckon.introPictureMs !== null', 30)
            # The intro plays on into the menu; its pulse is caught at its brightest soon after.
            time.sleep(7)
            driver.save_screenshot(os.path.join(out, f'page-{name}.png'))
            print(f'{out}/page-{name}.png: {width}x{height}')
    finally:
        driver.quit()
        server.close()
        page_test.shutil.rmtree(page_test.PROFILE, ignore_errors=True)


if __name__ == '__main__':
    main()
