"""Makes docs/qgis-trace.png: QGIS with the survey traced by Trace points, the
Processing toolbox open at ORVIDAN. Run by QGIS itself under a virtual
display, from the repository's folder, with the plugin and the build's
Python package found (README, "In QGIS"):

    xvfb-run -a -s "-screen 0 1280x800x24" env QGIS_PLUGINPATH=$PWD/qgis \\
        PYTHONPATH=$PWD/build/release/python ORVIDAN_SCREENSHOT=docs/qgis-trace.png \\
        qgis --nologo --noversioncheck --profiles-path "$(mktemp -d)" --code qgis/screenshot.py

The outputs of the trace go to a scratch folder; QGIS quits once the picture
is saved."""
import os
import tempfile

from qgis.PyQt.QtCore import QTimer
from qgis.PyQt.QtGui import QColor
from qgis.PyQt.QtWidgets import QDockWidget, QLineEdit, QTreeView
from qgis.core import QgsApplication, QgsProject, QgsVectorLayer
from qgis.utils import active_plugins, iface, loadPlugin, startPlugin

import orvidan
import processing

TARGET = os.path.abspath(os.environ.get("ORVIDAN_SCREENSHOT", "docs/qgis-trace.png"))
# QGIS runs the code without a __file__: the paths are the repository's,
# from the folder it is started in.
SURVEY = os.path.abspath(os.path.join("examples", "survey.las"))
scratch = tempfile.mkdtemp()


def layer(path, name, color, size=None, width=None):
    added = QgsVectorLayer(path, name, "ogr")
    symbol = added.renderer().symbol()
    symbol.setColor(QColor(color))
    if size is not None:
        symbol.setSize(size)
    if width is not None:
        symbol.setWidth(width)
    QgsProject.instance().addMapLayer(added)
    return added


def trace():
    if "orvidan_processing" not in active_plugins:
        loadPlugin("orvidan_processing")
        startPlugin("orvidan_processing")
    outputs = {name: os.path.join(scratch, name.lower() + ".gpkg")
               for name in ("OUTPUT", "CHAINS", "UNTRACED")}
    processing.run("orvidan:trace", {"INPUT": SURVEY, "RD": 5, "CYD": 1, "WHOLE_FIELD": False,
                                     **outputs})
    orvidan.write(orvidan.read(SURVEY), os.path.join(scratch, "survey.gpkg"))
    survey = layer(os.path.join(scratch, "survey.gpkg"), "survey (160 points)", "#9a9a9a",
                   size=1.6)
    layer(outputs["CHAINS"], "chains", "#d62728", width=0.8)
    layer(outputs["OUTPUT"], "centroids", "#d62728", size=2.2)
    layer(outputs["UNTRACED"], "untraced points", "#ff7f0e", size=2.2)
    canvas = iface.mapCanvas()
    canvas.setExtent(survey.extent().buffered(4))
    canvas.refresh()
    toolbox = iface.mainWindow().findChild(QDockWidget, "ProcessingToolbox")
    if toolbox is not None:
        toolbox.show()
        search = toolbox.findChild(QLineEdit)
        if search is not None:
            search.setText("ORVIDAN")
        tree = toolbox.findChild(QTreeView)
        if tree is not None:
            tree.expandAll()
    QTimer.singleShot(4000, shoot)


def shoot():
    iface.mainWindow().grab().save(TARGET)
    QgsApplication.instance().exit(0)


iface.mainWindow().showMaximized()
QTimer.singleShot(2000, trace)
