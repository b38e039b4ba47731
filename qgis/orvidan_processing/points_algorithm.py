"""What both algorithms share: their input INPUT, a point layer or a file that
the companion reads (points_io), and the translation of their texts."""
from qgis.PyQt.QtCore import QCoreApplication
from qgis.core import QgsProcessing, QgsProcessingAlgorithm, QgsProcessingParameterFeatureSource

from . import points_io


class PointsAlgorithm(QgsProcessingAlgorithm):
    INPUT = "INPUT"

    def tr(self, text):
        return QCoreApplication.translate("orvidan", text)

    def createInstance(self):  # noqa: N802 (QGIS's names)
        return type(self)()

    def addInputParameter(self):  # noqa: N802
        self.addParameter(QgsProcessingParameterFeatureSource(
            self.INPUT, self.tr("Points (a point layer, or a LAS, text or .num file)"),
            [QgsProcessing.TypeVectorPoint]))

    def checkParameterValues(self, parameters, context):  # noqa: N802
        checked = points_io.check_parameters(self, parameters, context, self.INPUT)
        return checked or super().checkParameterValues(parameters, context)
