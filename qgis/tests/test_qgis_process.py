"""The plugin as QGIS finds it, run by qgis_process.bin headless: copied into
a user's profile, and where `cmake --install` puts it (QGIS's folder of
system plugins under the prefix, which QGIS_PLUGINPATH stands in for here);
its traces are those of `orvidan-num trace`."""
import os
import shutil
import subprocess

import numpy as np

import orvidan

EXAMPLES = os.environ["ORVIDAN_EXAMPLES"]
NUM = os.environ["ORVIDAN_NUM_PROGRAM"]
QGIS_PROCESS = os.environ["ORVIDAN_QGIS_PROCESS"]
PLUGIN = os.environ["ORVIDAN_QGIS_PLUGIN"]
BUILD = os.environ["ORVIDAN_BUILD_DIR"]
SURVEY = os.path.join(EXAMPLES, "survey.las")


def qgis_process(config, *args, plugins=None):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", QGIS_CUSTOM_CONFIG_PATH=str(config))
    environment.pop("QGIS_PLUGINPATH", None)
    if plugins is not None:
        environment["QGIS_PLUGINPATH"] = str(plugins)
    run = subprocess.run([QGIS_PROCESS, *map(str, args)], env=environment, capture_output=True,
                         text=True, timeout=180)
    assert run.returncode == 0, run.stdout + run.stderr
    return run.stdout


def traces_as_the_companion(config, tmp_path, plugins=None):
    listing = qgis_process(config, "list", plugins=plugins)
    assert "orvidan:trace" in listing and "orvidan:suggestradius" in listing
    assert "Trace points" in qgis_process(config, "help", "orvidan:trace", plugins=plugins)
    qgis_process(config, "run", "orvidan:trace", "--", f"INPUT={SURVEY}", "RD=5", "CYD=1",
                 f"OUTPUT={tmp_path / 'c.gpkg'}", f"CHAINS={tmp_path / 'chains.gpkg'}",
                 f"UNTRACED={tmp_path / 'u.gpkg'}", plugins=plugins)
    subprocess.run([NUM, "trace", SURVEY, tmp_path / "ref.gpkg", "--rd", "5", "--cyd", "1"],
                   check=True, capture_output=True)
    ours, theirs = orvidan.read(tmp_path / "c.gpkg"), orvidan.read(tmp_path / "ref.gpkg",
                                                                   layer="ref")
    assert len(ours) == 50
    for name in ["x", "y", "z"]:
        assert np.array_equal(getattr(ours, name), getattr(theirs, name)), name
    for name, column in theirs.attributes.items():
        assert np.array_equal(ours.attributes[name], column), name
    assert ours.crs == theirs.crs


def test_from_a_users_profile(tmp_path):
    config = tmp_path / "config"
    shutil.copytree(PLUGIN, config / "profiles" / "default" / "python" / "plugins"
                    / "orvidan_processing")
    qgis_process(config, "plugins", "enable", "orvidan_processing")
    traces_as_the_companion(config, tmp_path)


def test_where_cmake_install_puts_it(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--component", "qgis"],
                   check=True, capture_output=True)
    plugins = prefix / "share" / "qgis" / "python" / "plugins"
    assert sorted(os.listdir(plugins / "orvidan_processing")) == sorted(
        name for name in os.listdir(PLUGIN) if name != "__pycache__")
    config = tmp_path / "config"
    qgis_process(config, "plugins", "enable", "orvidan_processing", plugins=plugins)
    traces_as_the_companion(config, tmp_path, plugins)
