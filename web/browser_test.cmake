# The browser build's whole-program test (labels e2e and web): the site that `make web` writes,
# loaded in headless Chromium and Firefox ESR and compared with this build's binary run headless.
# Its fixture first builds that site again in the browser build `make web` configured, so the
# test loads what the sources make today. Anything missing fails the test with the reason; it is
# never skipped.
set(SCRIBO_WEB_BUILD ${CMAKE_SOURCE_DIR}/build-wasm CACHE PATH "the browser build of `make web`")
set(SCRIBO_WEB_SITE ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "the site that `make web` writes")
add_test(NAME web.site
  COMMAND sh ${CMAKE_SOURCE_DIR}/web/test/site_fixture.sh ${SCRIBO_WEB_BUILD} ${SCRIBO_WEB_SITE})
set_tests_properties(web.site PROPERTIES LABELS "e2e;web" TIMEOUT 600 FIXTURES_SETUP web_site)
find_program(SCRIBO_NODE NAMES node nodejs)
find_program(SCRIBO_CHROMIUM NAMES chromium chromium-browser)
find_program(SCRIBO_FIREFOX NAMES firefox-esr firefox)
if(SCRIBO_NODE AND SCRIBO_CHROMIUM AND SCRIBO_FIREFOX)
  add_test(NAME web.browser
    COMMAND ${SCRIBO_NODE} ${CMAKE_SOURCE_DIR}/web/test/browser_test.mjs
            --site ${SCRIBO_WEB_SITE} --native $<TARGET_FILE:scribometrix>
            --chromium ${SCRIBO_CHROMIUM} --firefox ${SCRIBO_FIREFOX})
else()
  add_test(NAME web.browser
    COMMAND sh -c "echo 'browser test: node, chromium or firefox-esr is missing (make web installs them)'; exit 1")
endif()
set_tests_properties(web.browser PROPERTIES LABELS "e2e;web" TIMEOUT 600 FIXTURES_REQUIRED web_site)
